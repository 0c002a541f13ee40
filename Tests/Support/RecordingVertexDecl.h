#pragma once
// A vertex declaration of the recording device.

#include "Orrel/Rendering/IVertexDecl.h"

#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingVertexDecl : public Vl::Orrel::Rendering::IVertexDecl {
public:
    RecordingVertexDecl(boost::shared_ptr<DeviceContext> context,
                        std::vector<Vl::Orrel::Rendering::VertexElement> elements);
    ~RecordingVertexDecl() override;

    const std::vector<Vl::Orrel::Rendering::VertexElement>& GetElements() const override;

    // For tests and the device's own use: the elements, without recording a call.
    const std::vector<Vl::Orrel::Rendering::VertexElement>& PeekElements() const { return mElements; }

private:
    boost::shared_ptr<DeviceContext> mContext;
    std::vector<Vl::Orrel::Rendering::VertexElement> mElements;
};

} // namespace Vl::TestSupport
