#pragma once
// An object that hands out one hardware program. Shader actors ask the actors named by their
// "VertexProgram" and "FragmentProgram" keys for it.

#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IProgram;
}

namespace Vl::Orrel::Shader {

class IProgramProvider : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the program, or null when there is none.
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> GetProgram() = 0;
};

} // namespace Vl::Orrel::Shader
