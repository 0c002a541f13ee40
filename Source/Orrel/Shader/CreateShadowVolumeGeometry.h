#pragma once
// The extrudable geometry of the shadow-volume shader.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
class IPrimitiveBuffer;
class IVertexBuffer;
}

namespace Vl::Orrel::Shader {

class VariableSet;

// From "VertexPosition", "TriangleList", "FaceNormalList", "EdgeList" and "EdgeTriangleList"
// (what the edge and face-normal compilers produce) builds a mesh in which every edge carries
// a degenerate quad, both end points appearing once with the normal of each adjacent
// triangle, followed by the triangles themselves as caps with their own normals. A shadow
// volume program that moves the vertices facing away from the light to infinity opens the
// silhouette quads into the volume's side walls. For a closed mesh of t triangles and e edges
// the result has 6e + 3t vertices and as many indices, and every directed edge between two
// positions is matched by its reverse.
//
// vertexBuffer and primitiveBuffer receive the buffers of the new set ("VertexPosition",
// "VertexNormal", "TriangleList"). Throws "Unable to create shadow volume geometry,
// requirements not met" when an input is missing, and Vl::Core::Debug::Exception for inputs
// of another element type or inconsistent lists (partial triangles, an odd edge list, a
// vertex or triangle number out of range, fewer face normals than triangles).
void CreateShadowVolumeGeometry(boost::shared_ptr<VariableSet>& set,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>& vertexBuffer,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>& primitiveBuffer);

} // namespace Vl::Orrel::Shader
