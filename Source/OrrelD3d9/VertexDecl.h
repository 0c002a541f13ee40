#pragma once
// A vertex declaration on the Direct3D 9 device: every element on a stream of its own, at
// offset 0.

#include "Orrel/Rendering/IVertexDecl.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <vector>

namespace Vl::OrrelD3d9 {

class VertexDecl : public Vl::Orrel::Rendering::IVertexDecl {
public:
    // Element i is read from hardware stream i, the slot the vertex buffer keeps its data in,
    // whatever stream number the element carries (builders number them 0, 1, 2 ... anyway).
    // Throws Vl::Core::Debug::Exception "Unable to create Direct3D9 Vertex Declaration." when
    // Direct3D refuses the declaration.
    VertexDecl(const Win32::ComPtr<IDirect3DDevice9>& device,
               const std::vector<Vl::Orrel::Rendering::VertexElement>& elements);

    const std::vector<Vl::Orrel::Rendering::VertexElement>& GetElements() const override;

    const Win32::ComPtr<IDirect3DVertexDeclaration9>& GetD3DDeclaration() const
    {
        return mDeclaration;
    }

private:
    std::vector<Vl::Orrel::Rendering::VertexElement> mElements;
    Win32::ComPtr<IDirect3DVertexDeclaration9> mDeclaration;
};

} // namespace Vl::OrrelD3d9
