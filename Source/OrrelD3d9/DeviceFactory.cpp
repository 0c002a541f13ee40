// The factory operations of the device: they check the device's limits and hand out the
// resources made on the Direct3D device.
#include "OrrelD3d9/Device.h"

#include "OrrelD3d9/Report.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/IVertexStream.h"

namespace Vl::OrrelD3d9 {

using namespace Vl::Orrel::Rendering;

boost::intrusive_ptr<ITexture> Device::CreateTexture(const SurfaceDesc& /*desc*/, int /*kind*/,
                                                     bool /*dynamic*/)
{
    // Textures and render targets are not made by this device yet.
    return nullptr;
}

boost::intrusive_ptr<IVertexDecl> Device::Compile(const std::vector<VertexElement>& elements)
{
    if (static_cast<std::size_t>(std::max(mCaps.MaxStreams, 0)) < elements.size()) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 913,
             "To many elements in vertex declaration, not enough hardware streams.");
    }
    // Vertex declarations are not made by this device yet.
    return nullptr;
}

boost::intrusive_ptr<IProgram> Device::Compile(const std::string& /*source*/,
                                               const std::string& backend,
                                               std::vector<std::string>& errors)
{
    // No program back end is built into this device yet.
    errors.push_back("Shader compilation backend: " + backend + " not supported.");
    return nullptr;
}

boost::intrusive_ptr<IVertexBuffer>
Device::CreateVertexBuffer(const boost::intrusive_ptr<IVertexDecl>& /*decl*/, int vertexCount)
{
    if (mCaps.MaxVertexIndex < vertexCount) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 924, "To many vertices for vertex buffer creation.");
    }
    // Vertex buffers are not made by this device yet.
    return nullptr;
}

boost::intrusive_ptr<IVertexStream> Device::CreateVertexStream(const VertexElement& /*element*/,
                                                               int vertexCount)
{
    if (mCaps.MaxVertexIndex < vertexCount) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 935, "To many vertices for vertex stream creation.");
    }
    // Vertex streams are not made by this device yet.
    return nullptr;
}

boost::intrusive_ptr<IPrimitiveBuffer> Device::CreatePrimitiveBuffer(IPrimitiveBuffer::Type /*type*/,
                                                                     int /*primitiveCount*/,
                                                                     int /*indexBits*/,
                                                                     bool /*dynamic*/)
{
    // Primitive buffers are not made by this device yet.
    return nullptr;
}

boost::intrusive_ptr<IQuery> Device::CreateQuery(int /*type*/)
{
    // Occlusion queries are not made by this device yet.
    return nullptr;
}

} // namespace Vl::OrrelD3d9
