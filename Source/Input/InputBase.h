#pragma once
// One configured input of the input manager: an action message, the name of the device it reads
// and the code of the button it watches. Input kinds derive from it and add no members, since the
// manager holds and destroys them as InputBase.

#include "Input/Export.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace Vl::Core::Data {
class Chunk;
}
namespace Vl::Core::Engine {
class Actor;
}
namespace Vl::Core::Io {
class InputBase;
}

namespace Vl::Input {

class VL_INPUT_API InputBase {
public:
    // Empty action, device name and a button code of 0 (a code never held).
    InputBase();
    InputBase(const InputBase& other);
    InputBase& operator=(const InputBase& other);
    virtual ~InputBase();

    // One frame: dt is the frame time, target the live receiving actor, device the manager's
    // device under GetDeviceName(), null when the manager has no device of that name.
    virtual void Update(float dt, boost::intrusive_ptr<Vl::Core::Engine::Actor>& target,
                        boost::shared_ptr<Vl::Core::Io::InputBase>& device) = 0;
    // Reads the input's settings from its "Input" chunk; reload true re-applies a chunk.
    virtual void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) = 0;
    // The key of the device in the manager's device map.
    virtual std::string GetDeviceName() const;

    const std::string& GetAction() const { return mAction; }
    int GetCode() const { return mButtonCode; }

protected:
    std::string mAction;
    std::string mDeviceName;
    int mButtonCode = 0;
};

} // namespace Vl::Input
