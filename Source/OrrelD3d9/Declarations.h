#pragma once
// Vertex elements to and from Direct3D vertex declarations, declaration type sizes and the
// Direct3D primitive type of an engine primitive type.

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/VertexElement.h"

#include "D3d9/d3d9types.h"

#include <memory>
#include <vector>

namespace Vl::OrrelD3d9 {

// Stream (low 16 bits), offset 0 (every element is its own stream), type, method, usage and
// usage index (low 8 bits each).
D3DVERTEXELEMENT9 ConvertVertexElement(const Vl::Orrel::Rendering::VertexElement& element);
// The fields back; Offset is dropped and dynamic is false.
Vl::Orrel::Rendering::VertexElement ConvertD3DVertexElement(const D3DVERTEXELEMENT9& element);

// The converted elements in order followed by D3DDECL_END: elements.size() + 1 entries.
std::unique_ptr<D3DVERTEXELEMENT9[]>
CreateDeclaration(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements);
// The elements of a declaration up to its end marker (not included). At most MAXD3DDECLLENGTH
// entries are read, so an array without an end marker is never read past that length.
std::vector<Vl::Orrel::Rendering::VertexElement>
ConvertDeclaration(const D3DVERTEXELEMENT9* declaration);

// Bytes of one value of a D3DDECLTYPE: 4, 8, 12 or 16; 0 for D3DDECLTYPE_UNUSED and numbers
// outside the type list.
int GetDeclTypeSize(int declarationType);

// Point list, line list, triangle list and triangle strip; D3DPT_FORCE_DWORD, the "no type"
// result that IDevice::Draw draws without indices, for any other value.
D3DPRIMITIVETYPE ConvertPrimitiveType(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type);

} // namespace Vl::OrrelD3d9
