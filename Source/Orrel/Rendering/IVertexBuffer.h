#pragma once
// A vertex buffer: one stream per element of its declaration, each of the same vertex count.

#include "Orrel/Rendering/IResource.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/IVertexStream.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {

class IVertexBuffer : public IResource {
public:
    // Slot 2: the declaration the buffer was made with.
    virtual boost::intrusive_ptr<IVertexDecl> GetDecl() const = 0;
    // Slot 3: unlocks whatever stream of this buffer is locked, then locks the stream whose
    // element equals `element` and answers its values (one per vertex); null, with no stream
    // left locked, when no stream carries that element. At most one stream is locked at a time.
    virtual void* Lock(LockMode mode, const VertexElement& element) = 0;
    // Slot 4: unlocks the stream locked last; nothing when none is locked.
    virtual void Unlock() = 0;
    // Slot 5: replaces the stream that carries the same element by the given one.
    virtual void SetStream(boost::intrusive_ptr<IVertexStream>& stream) = 0;
    // Slot 6: makes this buffer the source of vertices of the following IDevice::Draw calls.
    virtual void Activate() = 0;
};

} // namespace Vl::Orrel::Rendering
