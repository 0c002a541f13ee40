#pragma once
// Counts the stand-in's objects while they live, by kind, so a test can assert that everything
// it made was released.

#include <cstddef>

namespace D3d9 {

enum class ObjectKind {
#define D3D9_OBJECT(Name) Name,
#include "D3d9/ObjectKinds.inc"
#undef D3D9_OBJECT
    Count
};

class LiveObjects {
public:
    static int Count(ObjectKind kind);
    // All kinds together.
    static int Total();
    static const char* Name(ObjectKind kind);

    // Used by the objects' constructors and destructors.
    static void Add(ObjectKind kind);
    static void Remove(ObjectKind kind);
};

} // namespace D3d9
