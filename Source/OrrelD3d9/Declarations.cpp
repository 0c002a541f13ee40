/*
 * Converts between engine vertex elements and Direct3D 9 vertex declaration entries, and builds
 * and reads end-marked declaration arrays. It also gives declaration type sizes from a table
 * indexed by D3DDECLTYPE and maps engine primitive types to Direct3D ones. Every function here is
 * stateless.
 */
#include "OrrelD3d9/Declarations.h"

#include <iterator>

namespace Vl::OrrelD3d9 {
namespace {

// D3DVERTEXELEMENT9 has no equality operator, so IsEnd compares each element against this marker
// field by field.
constexpr D3DVERTEXELEMENT9 EndMarker = D3DDECL_END();

// Byte sizes by D3DDECLTYPE, D3DDECLTYPE_UNUSED last.
constexpr int DeclTypeSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
// Ties the table to one entry per D3DDECLTYPE up to UNUSED, so the bound check in GetDeclTypeSize
// stays in step with the enum.
static_assert(std::size(DeclTypeSizes) == D3DDECLTYPE_UNUSED + 1);

bool IsEnd(const D3DVERTEXELEMENT9& e)
{
    // Matching Stream alone is not enough: every field must equal the marker's for the scan to
    // stop.
    return e.Stream == EndMarker.Stream && e.Offset == EndMarker.Offset &&
           e.Type == EndMarker.Type && e.Method == EndMarker.Method &&
           e.Usage == EndMarker.Usage && e.UsageIndex == EndMarker.UsageIndex;
}

} // namespace

D3DVERTEXELEMENT9 ConvertVertexElement(const Vl::Orrel::Rendering::VertexElement& element)
{
    D3DVERTEXELEMENT9 result{};
    // Higher bits are dropped, so a stream of 0x10002 becomes 2.
    result.Stream = static_cast<WORD>(element.stream & 0xFFFF);
    result.Offset = 0;
    result.Type = static_cast<BYTE>(element.type & 0xFF);
    result.Method = static_cast<BYTE>(element.method & 0xFF);
    result.Usage = static_cast<BYTE>(element.usage & 0xFF);
    result.UsageIndex = static_cast<BYTE>(element.usageIndex & 0xFF);
    return result;
}

Vl::Orrel::Rendering::VertexElement ConvertD3DVertexElement(const D3DVERTEXELEMENT9& element)
{
    Vl::Orrel::Rendering::VertexElement result;
    result.stream = element.Stream;
    result.type = element.Type;
    result.method = element.Method;
    result.usage = element.Usage;
    result.usageIndex = element.UsageIndex;
    result.dynamic = false;
    return result;
}

std::unique_ptr<D3DVERTEXELEMENT9[]>
CreateDeclaration(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements)
{
    // One extra entry holds the end marker, so an empty vector yields a declaration holding only
    // that marker.
    auto declaration = std::make_unique<D3DVERTEXELEMENT9[]>(elements.size() + 1);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        declaration[i] = ConvertVertexElement(elements[i]);
    }
    declaration[elements.size()] = EndMarker;
    return declaration;
}

std::vector<Vl::Orrel::Rendering::VertexElement>
ConvertDeclaration(const D3DVERTEXELEMENT9* declaration)
{
    std::vector<Vl::Orrel::Rendering::VertexElement> elements;
    // A null pointer gives an empty list, and nothing is read.
    if (!declaration) {
        return elements;
    }
    // Elements after the first end marker are never read, even when the array holds more.
    for (int i = 0; i < MAXD3DDECLLENGTH && !IsEnd(declaration[i]); ++i) {
        elements.push_back(ConvertD3DVertexElement(declaration[i]));
    }
    return elements;
}

int GetDeclTypeSize(int declarationType)
{
    // A negative or too-large number gives 0 instead of reading outside the table.
    if (declarationType < 0 || declarationType >= static_cast<int>(std::size(DeclTypeSizes))) {
        return 0;
    }
    return DeclTypeSizes[declarationType];
}

D3DPRIMITIVETYPE ConvertPrimitiveType(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type)
{
    using Type = Vl::Orrel::Rendering::IPrimitiveBuffer::Type;
    // There is no default case, so any Type value outside these four falls through to the line
    // after the switch.
    switch (type) {
    case Type::PointList: return D3DPT_POINTLIST;
    case Type::LineList: return D3DPT_LINELIST;
    case Type::TriangleList: return D3DPT_TRIANGLELIST;
    case Type::TriangleStrip: return D3DPT_TRIANGLESTRIP;
    }
    return D3DPT_FORCE_DWORD;
}

} // namespace Vl::OrrelD3d9
