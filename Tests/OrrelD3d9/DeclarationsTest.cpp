/*
 * Checks the free functions that turn the plug-in's vertex elements into Direct3D 9 declarations
 * and back, the byte size of each declaration type, and the mapping of primitive types.
 */
#include "OrrelD3d9/Declarations.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vl::OrrelD3d9;
using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::VertexElement;

namespace {

// Sets only the four fields the tests compare; the remaining fields stay as VertexElement
// constructs them.
VertexElement Element(int stream, int type, int usage, int usageIndex)
{
    VertexElement e;
    e.stream = stream;
    e.type = type;
    e.usage = usage;
    e.usageIndex = usageIndex;
    return e;
}

// True only when all six fields equal those of D3DDECL_END, the entry that ends a Direct3D
// declaration.
bool IsEnd(const D3DVERTEXELEMENT9& e)
{
    return e.Stream == 0xFF && e.Offset == 0 && e.Type == D3DDECLTYPE_UNUSED && e.Method == 0 &&
           e.Usage == 0 && e.UsageIndex == 0;
}

} // namespace

TEST(DeclarationsTest, ElementsRoundTripThroughADeclarationEndedByTheMarker)
{
    const std::vector<VertexElement> elements = {
        Element(0, DeclType::Float3, DeclUsage::Position, 0),
        Element(1, DeclType::Float3, DeclUsage::Normal, 0),
        Element(2, DeclType::Float2, DeclUsage::TexCoord, 3),
        Element(3, DeclType::Float4, DeclUsage::Color, 1)};
    // The result holds one entry per element plus the end marker, which is why index
    // elements.size() can be read.
    const auto declaration = CreateDeclaration(elements);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(declaration[i].Offset, 0) << "every element is its own stream at offset 0";
        EXPECT_EQ(declaration[i].Stream, elements[i].stream);
    }
    EXPECT_TRUE(IsEnd(declaration[elements.size()]));
    EXPECT_EQ(ConvertDeclaration(declaration.get()), elements);
}

TEST(DeclarationsTest, ConversionKeepsLowBitsAndDropsOffsetAndDynamic)
{
    // Each field is cut to the width of its D3DVERTEXELEMENT9 member. Stream is a WORD, so 0x10002
    // becomes 2, and the BYTE fields turn 0x102, 0x100, 0x103 and 0x104 into 2, 0, 3 and 4.
    VertexElement wide = Element(0x10002, 0x102, 0x103, 0x104);
    wide.method = 0x100;
    wide.dynamic = true;
    const D3DVERTEXELEMENT9 converted = ConvertVertexElement(wide);
    EXPECT_EQ(converted.Stream, 2);
    EXPECT_EQ(converted.Type, 2);
    EXPECT_EQ(converted.Method, 0);
    EXPECT_EQ(converted.Usage, 3);
    EXPECT_EQ(converted.UsageIndex, 4);

    // Offset 24 is not carried back, so the result equals an element built without any offset.
    const D3DVERTEXELEMENT9 withOffset = {5, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1};
    EXPECT_EQ(ConvertD3DVertexElement(withOffset), Element(5, DeclType::Float2, DeclUsage::TexCoord, 1));
}

TEST(DeclarationsTest, ConversionStopsAtTheEndMarkerOrTheLengthLimit)
{
    const D3DVERTEXELEMENT9 onlyEnd[] = {D3DDECL_END()};
    EXPECT_TRUE(ConvertDeclaration(onlyEnd).empty());
    // A null declaration reads as having no elements.
    EXPECT_TRUE(ConvertDeclaration(nullptr).empty());

    // An entry that differs from the marker in one field is an element, not the end.
    const D3DVERTEXELEMENT9 nearEnd[] = {{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 1}, D3DDECL_END()};
    EXPECT_EQ(ConvertDeclaration(nearEnd).size(), 1u);

    // Without a marker the reading ends at the longest declaration Direct3D allows.
    std::vector<D3DVERTEXELEMENT9> unterminated(MAXD3DDECLLENGTH,
                                                {0, 0, D3DDECLTYPE_FLOAT1, 0, 0, 0});
    EXPECT_EQ(ConvertDeclaration(unterminated.data()).size(), std::size_t(MAXD3DDECLLENGTH));
}

TEST(DeclarationsTest, TypeSizesFollowTheDeclarationTypes)
{
    // The table is indexed by D3DDECLTYPE value: FLOAT1 to FLOAT4 take 4 to 16 bytes, and the last
    // value, 17 (UNUSED), takes none.
    const int expected[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    for (int type = 0; type <= 17; ++type) {
        EXPECT_EQ(GetDeclTypeSize(type), expected[type]) << "type " << type;
    }
    // Values outside 0 to 17 give 0 rather than failing.
    for (int type : {18, 99, -1}) {
        EXPECT_EQ(GetDeclTypeSize(type), 0) << "type " << type;
    }
}

TEST(DeclarationsTest, PrimitiveTypesMapToDirect3DAndUnknownToTheNoTypeResult)
{
    using Type = IPrimitiveBuffer::Type;
    EXPECT_EQ(ConvertPrimitiveType(Type::PointList), D3DPT_POINTLIST);
    EXPECT_EQ(ConvertPrimitiveType(Type::LineList), D3DPT_LINELIST);
    EXPECT_EQ(ConvertPrimitiveType(Type::TriangleList), D3DPT_TRIANGLELIST);
    EXPECT_EQ(ConvertPrimitiveType(Type::TriangleStrip), D3DPT_TRIANGLESTRIP);
    // Neither 0 nor 7 names a primitive type, and both map to D3DPT_FORCE_DWORD.
    EXPECT_EQ(ConvertPrimitiveType(static_cast<Type>(0)), D3DPT_FORCE_DWORD);
    EXPECT_EQ(ConvertPrimitiveType(static_cast<Type>(7)), D3DPT_FORCE_DWORD);
}
