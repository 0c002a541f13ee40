/*
 * Builds a Direct3D 9 vertex declaration from engine elements. It keeps a copy of the elements so
 * that the vertex buffer can match its streams against them.
 */
#include "OrrelD3d9/VertexDecl.h"

#include "OrrelD3d9/Declarations.h"
#include "OrrelD3d9/Report.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\VertexDecl";

} // namespace

VertexDecl::VertexDecl(const Win32::ComPtr<IDirect3DDevice9>& device,
                       const std::vector<Vl::Orrel::Rendering::VertexElement>& elements)
    : mElements(elements)
{
    const char* const function = __PRETTY_FUNCTION__;
    std::unique_ptr<D3DVERTEXELEMENT9[]> declaration = CreateDeclaration(elements);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Overwriting Stream with the index ties element i to stream slot i, which
        // VertexBuffer::Activate binds.
        declaration[i].Stream = static_cast<WORD>(i);
    }
    if (device) {
        Check(device->CreateVertexDeclaration(declaration.get(),
                                              mDeclaration.ReleaseAndGetAddressOf()),
              function, Source, 62);
    }
    // This check also covers a null device, for which no creation is attempted.
    if (!mDeclaration) {
        Fail(function, Source, 72, "Unable to create Direct3D9 Vertex Declaration.");
    }
}

const std::vector<Vl::Orrel::Rendering::VertexElement>& VertexDecl::GetElements() const
{
    return mElements;
}

} // namespace Vl::OrrelD3d9
