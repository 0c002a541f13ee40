#include "Orrel/Rendering/VertexElement.h"

#include <iterator>

namespace Vl::Orrel::Rendering {

namespace {

// Indexed by DeclType.
constexpr int ElementSizes[] = {
    4,  // Float1
    8,  // Float2
    12, // Float3
    16, // Float4
    4,  // Color
    4,  // UByte4
    4,  // Short2
    8,  // Short4
    4,  // UByte4N
    4,  // Short2N
    8,  // Short4N
    4,  // UShort2N
    8,  // UShort4N
    4,  // UDec3
    4,  // Dec3N
    4,  // Float16x2
    8,  // Float16x4
    0,  // Unused
};
static_assert(std::size(ElementSizes) == DeclType::Unused + 1,
              "one size per declaration type");

} // namespace

int GetElementSize(int type)
{
    if (type < 0 || type >= int(std::size(ElementSizes))) {
        return 0;
    }
    return ElementSizes[type];
}

} // namespace Vl::Orrel::Rendering
