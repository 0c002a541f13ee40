#pragma once
// The buffers of the compiled objects that draw a set's vertices as points.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

struct BufferPair;

// The vertex buffer of the set (CreateVertexBuffer), then a point-list primitive buffer made on
// the device with one point per vertex, in vertex order: 16-bit width up to 65536 vertices,
// 32-bit above, not dynamic. The set's own primitive lists are not used. Without a vertex
// buffer no primitive buffer is made.
void CreatePointBuffers(BufferPair& buffers, boost::shared_ptr<VariableSet>& set,
                        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

// The index width for a point list of that many vertices.
int PointIndexBits(int vertexCount);

} // namespace Vl::Orrel::Shader::Shaders
