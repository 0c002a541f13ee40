#pragma once
// The vertex buffer and primitive buffer that a compiled object builds from its variable set.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
class IPrimitiveBuffer;
class IVertexBuffer;
}

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

struct BufferPair {
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer> vertices;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer> primitives;

    BufferPair();
    BufferPair(const BufferPair&);
    BufferPair& operator=(const BufferPair&);
    ~BufferPair();

    // CreateVertexBuffer of the set, then CreatePrimitiveBuffer over it; their exceptions pass
    // through (a set without per-vertex data or without an index list cannot be drawn).
    void Create(boost::shared_ptr<VariableSet>& set,
                boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
    // Activates the vertex buffer, then the primitive buffer (each when present).
    void Activate();
    // The primitive buffer's primitive count; 0 without one.
    int GetPrimitiveCount() const;
};

} // namespace Vl::Orrel::Shader::Shaders
