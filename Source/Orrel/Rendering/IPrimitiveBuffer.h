#pragma once
// A primitive (index) buffer, and the index counts of its primitive types.

#include "Orrel/Rendering/IResource.h"

namespace Vl::Orrel::Rendering {

class IPrimitiveBuffer : public IResource {
public:
    enum class Type { PointList = 1, LineList = 2, TriangleList = 3, TriangleStrip = 4 };

    // Slot 2: the indices as unsigned 32-bit values whatever the buffer's index width (a 16-bit
    // buffer hands out a 32-bit copy and narrows it back on Unlock); GetIndexCount values. A
    // second Lock writes the first one back before locking again.
    virtual void* Lock(LockMode mode) = 0;
    // Slot 3: writes the indices back and unlocks; nothing when not locked.
    virtual void Unlock() = 0;
    // Slot 4: the primitive type.
    virtual const Type& GetType() const = 0;
    // Slot 5: makes this buffer the source of primitives of the following IDevice::Draw calls.
    virtual void Activate() = 0;
};

// Indices a buffer holds for `primitives` primitives: PointList n, LineList 2n, TriangleList 3n,
// TriangleStrip n + 2 (0 for no primitives). A point list's indices are not drawn from: its
// points are the vertices in order. 0 for a count below 1 or an unknown type.
int GetIndexCount(IPrimitiveBuffer::Type type, int primitives);

// Primitives an index list of `indices` entries makes: PointList n, LineList n / 2,
// TriangleList n / 3, TriangleStrip n - 2 (truncating; never below 0); 0 for an unknown type.
int GetPrimitiveCount(IPrimitiveBuffer::Type type, int indices);

} // namespace Vl::Orrel::Rendering
