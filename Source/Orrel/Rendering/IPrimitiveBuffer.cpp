/*
 * Converts between primitive counts and index counts for the four primitive types, each function
 * switching on the type. For whole counts the two functions undo each other: a TriangleStrip of 5
 * primitives takes 7 indices, and 7 indices give back 5.
 */
#include "Orrel/Rendering/IPrimitiveBuffer.h"

namespace Vl::Orrel::Rendering {

int GetIndexCount(IPrimitiveBuffer::Type type, int primitives)
{
    if (primitives < 1) {
        return 0;
    }
    switch (type) {
    case IPrimitiveBuffer::Type::PointList: return primitives;
    case IPrimitiveBuffer::Type::LineList: return 2 * primitives;
    case IPrimitiveBuffer::Type::TriangleList: return 3 * primitives;
    case IPrimitiveBuffer::Type::TriangleStrip: return primitives + 2;
    }
    return 0;
}

int GetPrimitiveCount(IPrimitiveBuffer::Type type, int indices)
{
    if (indices < 1) {
        return 0;
    }
    switch (type) {
    case IPrimitiveBuffer::Type::PointList: return indices;
    // Division truncates, so a trailing partial primitive is dropped: 7 indices make 3 lines.
    case IPrimitiveBuffer::Type::LineList: return indices / 2;
    case IPrimitiveBuffer::Type::TriangleList: return indices / 3;
    case IPrimitiveBuffer::Type::TriangleStrip: return indices > 2 ? indices - 2 : 0;
    }
    return 0;
}

} // namespace Vl::Orrel::Rendering
