#pragma once
// One way of drawing a shader on a device: what it needs of a variable set, and binding.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader {

class ICompiled;
class VariableSet;

class ITechnique : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the descriptions a set must hold before Bind; the compile pipeline makes the
    // missing ones that are not External.
    virtual const std::vector<VariableDesc>& GetRequirements() const = 0;
    // Slot 1: true when the technique can run on the device.
    virtual bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) = 0;
    // Slot 2: binds the prepared set on the device: creates the buffers and programs the
    // compiled object draws with.
    virtual boost::intrusive_ptr<ICompiled>
    Bind(boost::shared_ptr<VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) = 0;
};

} // namespace Vl::Orrel::Shader
