#pragma once
// Recognises index lists.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Shader/VariableDesc.h"

namespace Vl::Orrel::Shader {

// Found at run time through the type registry by this interface's reflection name. Carries no
// state of its own.
class IPrimitiveCompiler : public Vl::Core::Reflection::IUnknown {
public:
    IPrimitiveCompiler() = default;
    IPrimitiveCompiler(const IPrimitiveCompiler&) = default;
    IPrimitiveCompiler& operator=(const IPrimitiveCompiler&) = default;

    // Slot 0: the primitive type of the index list the description names, numbered as
    // Vl::Orrel::Rendering::IPrimitiveBuffer::Type (1 points, 2 lines, 3 triangle list,
    // 4 triangle strip); 0 when it is no index list the compiler knows.
    virtual int GetPrimitiveType(const VariableDesc& desc) const = 0;
};

} // namespace Vl::Orrel::Shader
