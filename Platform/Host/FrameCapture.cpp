/*
 * Writes frames the D3d9 device presented to PNG files: after each host frame into a folder, or
 * the last one to a named file on request. Each call looks the device up again among the engine's
 * actors. The presented frame's Number tells whether anything new was shown since the last write.
 */
#include "Host/FrameCapture.h"

#include "OrrelD3d9/Device.h"

#include "Core/Debug/Exception.h"
#include "Core/Engine/Actor.h"
#include "D3d9/Device.h"
#include "D3d9/Raster/SurfaceImage.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Vl::Host {

FrameCapture::FrameCapture(std::string framesFolder) : mFramesFolder(std::move(framesFolder))
{
    if (mFramesFolder.empty()) {
        return;
    }
    std::error_code error;
    // With an error code, create_directories does not throw. A path that exists but is not a
    // folder is caught by the is_directory check below.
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
    // A frame in which nothing new was presented is skipped, so the folder gets one file per
    // presented frame, named by the host's frame number: frame 7 gives frame-00007.png.
    if (!device || device->LastPresented().Number == mLastWritten) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    D3d9::Raster::SurfaceImage::Save(device->LastPresented(), mFramesFolder + "/" + name);
    mLastWritten = device->LastPresented().Number;
}

void FrameCapture::SaveLast(const std::string& fileName) const
{
    const D3d9::Device* device = FindDevice();
    // A Number of 0 means no frame has been presented yet.
    if (!device || device->LastPresented().Number == 0) {
        VL_THROW("Host: no frame was presented, so there is nothing to write to '" + fileName + "'");
    }
    D3d9::Raster::SurfaceImage::Save(device->LastPresented(), fileName);
}

} // namespace Vl::Host
