#pragma once
// A texture or render target of the recording device, its images held in real memory.

#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingTexture : public Vl::Orrel::Rendering::ITexture {
public:
    // One uploaded image: its size and its pixels, rows packed without padding.
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };

    // kind: 1 for a 2D texture or render target, 6 for a cube map (the device checks).
    // A render target gets one image of the description's size, zero-filled.
    RecordingTexture(boost::shared_ptr<DeviceContext> context,
                     const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind, bool dynamic);
    ~RecordingTexture() override;

    void Hint(int hint) override;
    int GetCount() const override;
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override;
    // Copies the image into image slot `index`. Ignored: an image of another pixel format, a
    // render target (logged at code 1 "Blitting to render targets not supported."), an index
    // outside 0 .. kind - 1 (logged at code 2).
    void Blit(Vl::Core::Drawing::Surface& image, int index) override;

    // For tests, not recorded.
    bool IsRenderTarget() const;
    int GetKind() const { return mKind; }
    bool IsDynamic() const { return mDynamic; }
    const Image& GetImage(int index) const { return mImages.at(std::size_t(index)); }
    const Vl::Orrel::Rendering::SurfaceDesc& PeekDesc() const { return mDesc; }
    // Fills a render target's 32-bit pixels with the ARGB colour (a Clear into it).
    void Fill(std::uint32_t argb);

private:
    boost::shared_ptr<DeviceContext> mContext;
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
    int mKind;
    bool mDynamic;
    std::vector<Image> mImages;
};

} // namespace Vl::TestSupport
