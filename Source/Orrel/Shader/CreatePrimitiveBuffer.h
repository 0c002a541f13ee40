#pragma once
// A primitive (index) buffer from the index list of a variable set.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
class IPrimitiveBuffer;
class IVertexBuffer;
}

namespace Vl::Orrel::Shader {

class VariableSet;

// The index list is the set's variable that a registered primitive compiler
// (IPrimitiveCompiler) gives the highest primitive type (a strip before a triangle list before
// a line list before a point list; the earliest among equals), recognised by Name and
// ElementType whatever its Frequency. Its primitive count follows
// Rendering::GetPrimitiveCount: a list that makes no primitive (an empty one, or a strip of fewer
// than 3 indices) gives a buffer of 0 primitives, which draws nothing. The buffer has
// 16-bit indices when `vertices` holds at most 65536 vertices, else 32-bit, and is dynamic
// when the list's description is.
//
// The list comes from art data, so every index copied must lie below the vertex count of
// `vertices`. Throws "Unable to convert variable set into a primitive buffer." when the set
// holds no index list, and Vl::Core::Debug::Exception for a null vertex buffer, an index list
// that is not of unsigned ints, an index out of range, or a buffer the
// device does not make or lock.
boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>
CreatePrimitiveBuffer(boost::shared_ptr<VariableSet>& set,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>& vertices);

} // namespace Vl::Orrel::Shader
