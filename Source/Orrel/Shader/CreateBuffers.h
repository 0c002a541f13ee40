#pragma once
// The exported buffer-list builder, kept for callers of the library's interface.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
class IPrimitiveBuffer;
class IVertexBuffer;
}

namespace Vl::Orrel::Shader {

class VariableSet;

// Leaves both lists as they are and creates nothing; use CreateVertexBuffer and
// CreatePrimitiveBuffer instead.
void CreateBuffers(boost::shared_ptr<VariableSet>& set,
                   boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                   std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>>& primitives,
                   std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>>& vertices);

} // namespace Vl::Orrel::Shader
