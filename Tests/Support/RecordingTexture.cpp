/*
 * Holds a texture's images in byte vectors, kind image slots in all, and counts itself in the
 * shared DeviceContext's live resources. Blit copies a surface into a slot row by row, and Fill
 * paints a 32-bit render target's first image the way a Clear would. Hint, GetCount, GetDesc and
 * Blit record themselves before any check.
 */
#include "Support/RecordingTexture.h"

#include "Core/Debug/Log.h"
#include "Core/Drawing/Surface.h"
#include "Support/DeviceContext.h"

#include <cstring>
#include <string>
#include <utility>

namespace Vl::TestSupport {

using Vl::Orrel::Rendering::SurfaceType;

RecordingTexture::RecordingTexture(boost::shared_ptr<DeviceContext> context,
                                   const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind,
                                   bool dynamic)
    : mContext(std::move(context)), mDesc(desc), mKind(kind), mDynamic(dynamic),
      mImages(std::size_t(kind > 0 ? kind : 0))
{
    // A kind below 1 gives no slots, so every Blit index is then out of range.
    if (IsRenderTarget() && !mImages.empty()) {
        Image& image = mImages[0];
        image.width = desc.width;
        image.height = desc.height;
        // A 4 x 2 target of 32 bits per pixel gets 4 * 2 * 4 = 32 zero bytes.
        image.pixels.assign(std::size_t(desc.width) * std::size_t(desc.height) *
                                std::size_t(desc.format.GetBitsPerPixel() / 8),
                            0);
    }
    ++mContext->liveResources;
}

RecordingTexture::~RecordingTexture()
{
    --mContext->liveResources;
}

void RecordingTexture::Hint(int hint)
{
    mContext->Record(DeviceMethod::ResourceHint, this, {hint});
}

int RecordingTexture::GetCount() const
{
    mContext->Record(DeviceMethod::ResourceGetCount, this);
    // A texture reports a count of 0.
    return 0;
}

const Vl::Orrel::Rendering::SurfaceDesc& RecordingTexture::GetDesc() const
{
    mContext->Record(DeviceMethod::TextureGetDesc, this);
    return mDesc;
}

bool RecordingTexture::IsRenderTarget() const
{
    return mDesc.type == SurfaceType::RenderTarget ||
           mDesc.type == SurfaceType::RenderTargetWithDepth;
}

void RecordingTexture::Blit(Vl::Core::Drawing::Surface& image, int index)
{
    // Only the address of row 0 is recorded, not the pixels.
    mContext->Record(DeviceMethod::TextureBlit, this,
                     {index, image.GetWidth(), image.GetHeight(), image.GetFormat(),
                      static_cast<const void*>(image.GetRow(0))});
    if (IsRenderTarget()) {
        VL_LOG(1, "Blitting to render targets not supported.");
        return;
    }
    // A format mismatch returns without a log.
    if (image.GetFormat() != mDesc.format) {
        return;
    }
    if (index < 0 || index >= int(mImages.size())) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "Blit to image " + std::to_string(index) +
                                                     " of a texture with " +
                                                     std::to_string(mImages.size()));
        return;
    }
    Image& target = mImages[std::size_t(index)];
    // Rows are copied one at a time so any padding of the source rows is dropped; a 3-pixel row at
    // 4 bytes per pixel gives 12 bytes.
    const std::size_t rowBytes = std::size_t(image.GetWidth()) * std::size_t(image.GetBytesPerPixel());
    target.width = image.GetWidth();
    target.height = image.GetHeight();
    // The slot takes the surface's size, not the description's.
    target.pixels.resize(rowBytes * std::size_t(image.GetHeight()));
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::memcpy(target.pixels.data() + rowBytes * std::size_t(y), image.GetRow(y), rowBytes);
    }
}

void RecordingTexture::Fill(std::uint32_t argb)
{
    if (!IsRenderTarget() || mImages.empty() || mDesc.format.GetBitsPerPixel() != 32) {
        return;
    }
    std::vector<std::uint8_t>& pixels = mImages[0].pixels;
    // The word is copied in the host's byte order, and a trailing run shorter than 4 bytes is left
    // as it was.
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        std::memcpy(pixels.data() + i, &argb, 4);
    }
}

} // namespace Vl::TestSupport
