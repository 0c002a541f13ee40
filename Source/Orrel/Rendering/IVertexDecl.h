#pragma once
// A vertex declaration made by IDevice::Compile from a list of elements.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Rendering/VertexElement.h"

#include <vector>

namespace Vl::Orrel::Rendering {

class IVertexDecl : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the elements the declaration was compiled from, in order.
    virtual const std::vector<VertexElement>& GetElements() const = 0;
};

} // namespace Vl::Orrel::Rendering
