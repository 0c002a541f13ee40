#pragma once
// A vertex buffer from the per-vertex variables of a variable set.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
class IVertexBuffer;
}

namespace Vl::Orrel::Shader {

class VariableSet;

// One vertex element per variable of Frequency Vertex, in the set's order, each on its own
// stream (0, 1, 2, ...), translated by the registered vertex compilers (IVertexCompiler, in
// registry order). The vertex count is the Size of the last per-vertex variable; a shorter
// variable leaves the rest of its stream zero. Null, with nothing created, when the set has no
// per-vertex variable or that count is below 1. Throws "Unable to convert per vertex shader
// variable to vertex element." for a variable no compiler translates, and
// Vl::Core::Debug::Exception when the device answers no buffer or a stream it cannot lock.
boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>
CreateVertexBuffer(boost::shared_ptr<VariableSet>& set,
                   boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

} // namespace Vl::Orrel::Shader
