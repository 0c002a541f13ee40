/*
 * Builds a set's vertex buffer and a point list that indexes each vertex once. The index width is
 * chosen from the vertex count.
 */
#include "Orrel/Shader/Shaders/PointBuffers.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/Shaders/BufferPair.h"

namespace Vl::Orrel::Shader::Shaders {

namespace {

// The most vertices that 16-bit indices address.
constexpr int Max16BitVertices = 65536;

} // namespace

int PointIndexBits(int vertexCount)
{
    // For example, 65536 vertices use indices 0..65535, which fit in 16 bits; 65537 vertices need
    // 32 bits.
    return vertexCount <= Max16BitVertices ? 16 : 32;
}

void CreatePointBuffers(BufferPair& buffers, boost::shared_ptr<VariableSet>& set,
                        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    buffers.vertices = CreateVertexBuffer(set, device);
    if (!buffers.vertices) {
        // The primitive buffer is left untouched.
        return;
    }
    // The point count comes from the built buffer, not from the set.
    const int points = buffers.vertices->GetCount();
    buffers.primitives = device->CreatePrimitiveBuffer(
        Vl::Orrel::Rendering::IPrimitiveBuffer::Type::PointList, points, PointIndexBits(points),
        false);
}

} // namespace Vl::Orrel::Shader::Shaders
