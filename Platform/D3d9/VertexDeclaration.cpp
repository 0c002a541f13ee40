/*
 * Gives the byte size of each declaration element type, and checks a caller's element array,
 * answering either a copy that ends at its end marker or nothing.
 */
#include "D3d9/VertexDeclaration.h"

#include <set>
#include <utility>

namespace D3d9 {

UINT DeclTypeSize(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    default: return 0;
    }
}

std::vector<D3DVERTEXELEMENT9> CheckDeclaration(const D3DVERTEXELEMENT9* elements,
                                                DWORD maxStreams)
{
    std::vector<D3DVERTEXELEMENT9> result;
    if (!elements)
        return result;
    std::set<std::pair<BYTE, BYTE>> usages;
    // i runs to MAXD3DDECLLENGTH inclusive so the end marker may sit just after a full set of
    // elements; any other element at that index fails.
    for (UINT i = 0; i <= MAXD3DDECLLENGTH; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED) {
            result.assign(elements, elements + i + 1);
            return result;
        }
        // The set rejects a repeated usage pair, such as two elements that are both TEXCOORD with
        // index 0, whichever streams they come from.
        if (i == MAXD3DDECLLENGTH || e.Type >= D3DDECLTYPE_UNUSED || e.Stream >= maxStreams ||
            e.Offset % 4 != 0 || e.Method > D3DDECLMETHOD_LOOKUP ||
            e.Usage > D3DDECLUSAGE_SAMPLE || !usages.insert({e.Usage, e.UsageIndex}).second)
            return {};
    }
    return {};
}

} // namespace D3d9
