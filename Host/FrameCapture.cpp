#include "Host/FrameCapture.h"

#include "OrrelD3d9/Device.h"

#include "Core/Debug/Exception.h"
#include "Core/Engine/Actor.h"
#include "D3d9/Device.h"
#include "D3d9/Raster/SurfaceImage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Vl::Host {
namespace {

// The alpha bits of the back-buffer formats that have them, as one pixel read little-endian.
struct AlphaBits {
    D3DFORMAT format;
    unsigned bytes;
    std::uint32_t mask;
};
constexpr AlphaBits AlphaFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 0xFF000000u},   {D3DFMT_A8B8G8R8, 4, 0xFF000000u},
    {D3DFMT_A2R10G10B10, 4, 0xC0000000u}, {D3DFMT_A2B10G10R10, 4, 0xC0000000u},
    {D3DFMT_A1R5G5B5, 2, 0x8000u},        {D3DFMT_A4R4G4B4, 2, 0xF000u},
};

// Writes the frame as the screen shows it. The screen ignores the back buffer's alpha, which
// holds whatever the last fragment program or clear left there; saved as it is, it would make
// pixels of an opaque frame transparent in the file. So every pixel's alpha is set to full.
void SaveOpaque(const D3d9::PresentedFrame& presented, const std::string& fileName)
{
    D3d9::PresentedFrame frame = presented;
    for (const AlphaBits& alpha : AlphaFormats) {
        if (alpha.format != frame.Format) {
            continue;
        }
        for (UINT y = 0; y < frame.Height; ++y) {
            BYTE* pixel = frame.Pixels.data() + std::size_t(y) * frame.Pitch;
            for (UINT x = 0; x < frame.Width; ++x, pixel += alpha.bytes) {
                std::uint32_t value = 0;
                std::memcpy(&value, pixel, alpha.bytes);
                value |= alpha.mask;
                std::memcpy(pixel, &value, alpha.bytes);
            }
        }
    }
    D3d9::Raster::SurfaceImage::Save(frame, fileName);
}

} // namespace

FrameCapture::FrameCapture(std::string framesFolder) : mFramesFolder(std::move(framesFolder))
{
    if (mFramesFolder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(mFramesFolder, error);
    if (error || !std::filesystem::is_directory(mFramesFolder)) {
        VL_THROW("Host: unable to make the frame folder '" + mFramesFolder + "'"
                 + (error ? ": " + error.message() : std::string()));
    }
}

const D3d9::Device* FrameCapture::FindDevice()
{
    for (const boost::intrusive_ptr<Core::Engine::Actor>& actor : Core::Engine::GetActors()) {
        auto* device = dynamic_cast<const Vl::OrrelD3d9::Device*>(actor.get());
        if (device && device->GetD3DDevice()) {
            if (auto* standin = dynamic_cast<const D3d9::Device*>(device->GetD3DDevice().Get())) {
                return standin;
            }
        }
    }
    return nullptr;
}

int FrameCapture::GetPresentedCount() const
{
    const D3d9::Device* device = FindDevice();
    return device ? device->LastPresented().Number : 0;
}

void FrameCapture::AfterFrame(int frame)
{
    if (mFramesFolder.empty()) {
        return;
    }
    const D3d9::Device* device = FindDevice();
    if (!device || device->LastPresented().Number == mLastWritten) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    SaveOpaque(device->LastPresented(), mFramesFolder + "/" + name);
    mLastWritten = device->LastPresented().Number;
}

void FrameCapture::SaveLast(const std::string& fileName) const
{
    const D3d9::Device* device = FindDevice();
    if (!device || device->LastPresented().Number == 0) {
        VL_THROW("Host: no frame was presented, so there is nothing to write to '" + fileName + "'");
    }
    SaveOpaque(device->LastPresented(), fileName);
}

} // namespace Vl::Host
