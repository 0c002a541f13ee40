/*
 * Holds a vertex declaration's elements for the recording device and counts itself among the
 * context's live resources for its lifetime. Each GetElements call is recorded on the shared
 * context, while PeekElements reads the same vector without recording.
 */
#include "Support/RecordingVertexDecl.h"

#include "Support/DeviceContext.h"

#include <utility>

namespace Vl::TestSupport {

RecordingVertexDecl::RecordingVertexDecl(boost::shared_ptr<DeviceContext> context,
                                         std::vector<Vl::Orrel::Rendering::VertexElement> elements)
    : mContext(std::move(context)), mElements(std::move(elements))
{
    ++mContext->liveResources;
}

RecordingVertexDecl::~RecordingVertexDecl()
{
    --mContext->liveResources;
}

const std::vector<Vl::Orrel::Rendering::VertexElement>& RecordingVertexDecl::GetElements() const
{
    mContext->Record(DeviceMethod::VertexDeclGetElements, this);
    return mElements;
}

} // namespace Vl::TestSupport
