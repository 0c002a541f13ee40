#pragma once
// One per-vertex attribute of a vertex declaration, and the sizes of its data types.

namespace Vl::Orrel::Rendering {

// Data types of one value, in the Direct3D 9 declaration numbering (DeclType::Float3 is an int).
struct DeclType {
    enum Value : int {
        Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6,
        Short4 = 7, UByte4N = 8, Short2N = 9, Short4N = 10, UShort2N = 11, UShort4N = 12,
        UDec3 = 13, Dec3N = 14, Float16x2 = 15, Float16x4 = 16,
        Unused = 17 // no data: the mark of "no element type"
    };
};

// Meanings of the data, in the Direct3D 9 declaration-usage numbering.
struct DeclUsage {
    enum Value : int {
        Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PointSize = 4,
        TexCoord = 5, Tangent = 6, Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10,
        Fog = 11, Depth = 12, Sample = 13
    };
};

// Field order is fixed.
struct VertexElement {
    int stream = 0;                // hardware stream; a buffer builder numbers them 0, 1, 2
    int type = DeclType::Unused;   // a DeclType value
    int method = 0;                // tessellation method, always 0
    int usage = DeclUsage::Position; // a DeclUsage value
    int usageIndex = 0;            // which set of that usage, 0 up
    bool dynamic = false;          // the data is rewritten after creation

    // Equal when all six fields are equal; buffers find their streams by this equality.
    friend bool operator==(const VertexElement& a, const VertexElement& b)
    {
        return a.stream == b.stream && a.type == b.type && a.method == b.method &&
               a.usage == b.usage && a.usageIndex == b.usageIndex && a.dynamic == b.dynamic;
    }
    friend bool operator!=(const VertexElement& a, const VertexElement& b) { return !(a == b); }
};

// Bytes of one value of a declaration type, packed without gaps: 4, 8, 12 or 16 for the float
// types; 0 for Unused and for numbers outside the table.
int GetElementSize(int type);

} // namespace Vl::Orrel::Rendering
