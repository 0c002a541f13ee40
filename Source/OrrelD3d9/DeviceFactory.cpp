// The factory operations of the device: they check the device's limits and hand out the
// resources made on the Direct3D device.
#include "OrrelD3d9/Device.h"

#include "OrrelD3d9/Compiler.h"
#include "OrrelD3d9/PointBuffer.h"
#include "OrrelD3d9/PrimitiveBuffer.h"
#include "OrrelD3d9/Query.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/TextureManager.h"
#include "OrrelD3d9/VertexBuffer.h"
#include "OrrelD3d9/VertexDecl.h"
#include "OrrelD3d9/VertexStream.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/IVertexStream.h"

namespace Vl::OrrelD3d9 {

using namespace Vl::Orrel::Rendering;

// Hands the request to the texture maker that Initialize creates. The check reports use before
// Initialize, or after an Initialize that failed before the texture maker was made, in place of
// calling through a null pointer.
boost::intrusive_ptr<ITexture> Device::CreateTexture(const SurfaceDesc& desc, int kind,
                                                     bool dynamic)
{
    if (!mTextures) {
        // Before Initialize, or after an Initialize that failed.
        Fail(__PRETTY_FUNCTION__, DeviceSource, 654,
             "OrrelD3d9: the device is used before Initialize.");
    }
    return mTextures->CreateTexture(desc, kind, dynamic);
}

boost::intrusive_ptr<IVertexDecl> Device::Compile(const std::vector<VertexElement>& elements)
{
    // Each element needs its own hardware stream. A negative MaxStreams counts as zero, and the
    // cast to size_t keeps the comparison unsigned: with MaxStreams 16, sixteen elements pass and
    // seventeen fail.
    if (static_cast<std::size_t>(std::max(mCaps.MaxStreams, 0)) < elements.size()) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 913,
             "To many elements in vertex declaration, not enough hardware streams.");
    }
    // Called only for its check that a Direct3D device exists; the reference it answers is not
    // used.
    Direct3D(__PRETTY_FUNCTION__);
    return new VertexDecl(mDevice, elements);
}

boost::intrusive_ptr<IProgram> Device::Compile(const std::string& source,
                                               const std::string& backend,
                                               std::vector<std::string>& errors)
{
    // Unlike the other factories, this one does not fail before Initialize: the reason goes into
    // errors and the caller gets a null program.
    if (!mCompiler) {
        errors.push_back("OrrelD3d9: no program is compiled before the device is initialized.");
        return nullptr;
    }
    return mCompiler->Compile(source, backend, errors);
}

boost::intrusive_ptr<IVertexBuffer>
Device::CreateVertexBuffer(const boost::intrusive_ptr<IVertexDecl>& decl, int vertexCount)
{
    // A count equal to MaxVertexIndex passes. The cap check runs before the device check.
    if (mCaps.MaxVertexIndex < vertexCount) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 924, "To many vertices for vertex buffer creation.");
    }
    Direct3D(__PRETTY_FUNCTION__);
    return new VertexBuffer(mDevice, decl, vertexCount, mState);
}

boost::intrusive_ptr<IVertexStream> Device::CreateVertexStream(const VertexElement& element,
                                                               int vertexCount)
{
    if (mCaps.MaxVertexIndex < vertexCount) {
        Fail(__PRETTY_FUNCTION__, DeviceSource, 935, "To many vertices for vertex stream creation.");
    }
    Direct3D(__PRETTY_FUNCTION__);
    return new VertexStream(mDevice, element, vertexCount);
}

boost::intrusive_ptr<IPrimitiveBuffer> Device::CreatePrimitiveBuffer(IPrimitiveBuffer::Type type,
                                                                     int primitiveCount,
                                                                     int indexBits, bool dynamic)
{
    Direct3D(__PRETTY_FUNCTION__);
    // Point lists get their own buffer kind, which takes neither indexBits nor dynamic. Every
    // other type becomes a primitive buffer, and no cap limits primitiveCount here.
    if (type == IPrimitiveBuffer::Type::PointList) {
        return new PointBuffer(mDevice, primitiveCount, mState);
    }
    return new PrimitiveBuffer(mDevice, type, primitiveCount, indexBits, dynamic, mState);
}

boost::intrusive_ptr<IQuery> Device::CreateQuery(int /*type*/)
{
    // The type is not read, and there is no Direct3D check, so before Initialize the query is
    // given the null device.
    return new Query(mDevice);
}

} // namespace Vl::OrrelD3d9
