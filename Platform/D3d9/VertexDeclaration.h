#pragma once
// A vertex declaration: a checked copy of the element array, end marker included.

#include "D3d9/Resource.h"

#include <vector>

namespace D3d9 {

class VertexDeclaration final : public Resource<IDirect3DVertexDeclaration9> {
public:
    // elements: checked by the device, ending with D3DDECL_END.
    VertexDeclaration(IDirect3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements)
        : Resource(ObjectKind::VertexDeclaration, device), mElements(std::move(elements))
    {
    }

    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        if (!count)
            return D3DERR_INVALIDCALL;
        if (elements) {
            if (*count < mElements.size())
                return D3DERR_INVALIDCALL;
            std::copy(mElements.begin(), mElements.end(), elements);
        }
        *count = static_cast<UINT>(mElements.size());
        return D3D_OK;
    }

    // The elements without the end marker.
    std::vector<D3DVERTEXELEMENT9> Elements() const
    {
        return {mElements.begin(), mElements.end() - 1};
    }

private:
    std::vector<D3DVERTEXELEMENT9> mElements;
};

// Bytes of one element of the declaration type (0 for D3DDECLTYPE_UNUSED and unknown types).
UINT DeclTypeSize(BYTE type);
// Checks an element array as the runtime does: at most MAXD3DDECLLENGTH elements before the end
// marker, known types and methods, streams below maxStreams, offsets that are multiples of 4, and
// no usage and usage index twice. Answers the array with its end marker, or an empty vector.
std::vector<D3DVERTEXELEMENT9> CheckDeclaration(const D3DVERTEXELEMENT9* elements,
                                                DWORD maxStreams);

} // namespace D3d9
