#pragma once
// One stream of vertex data carrying one element (used inside a device).

#include "Orrel/Rendering/IResource.h"
#include "Orrel/Rendering/VertexElement.h"

namespace Vl::Orrel::Rendering {

class IVertexStream : public IResource {
public:
    // Slot 2: unlocks first, then locks the whole stream (Discard throws the old contents away)
    // and answers its values: one per vertex, packed without gaps.
    virtual void* Lock(LockMode mode) = 0;
    // Slot 3: unlocks when locked.
    virtual void Unlock() = 0;
    // Slot 4: the element it carries.
    virtual const VertexElement& GetElement() const = 0;
};

} // namespace Vl::Orrel::Rendering
