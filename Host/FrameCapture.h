#pragma once
// Saving what the scene's rendering device presented: every new frame into a folder, and the
// last one into a file. The device is found among the live actors (the Direct3D 9 device actor
// of the scene); a scene without one presents nothing. Frames are written opaque, as the screen
// shows them, whatever alpha the back buffer holds.

#include <string>

namespace D3d9 {
class Device;
}

namespace Vl::Host {

class FrameCapture {
public:
    // framesFolder: where AfterFrame writes every new frame ("" writes none); it is created
    // when missing.
    explicit FrameCapture(std::string framesFolder);

    // After each host frame: writes the frame presented since the last call, if any, as
    // FOLDER/frame-NNNNN.png (NNNNN the host frame number). Throws Vl::Core::Debug::Exception
    // when the file cannot be written.
    void AfterFrame(int frame);
    // Writes the last presented frame as an image file (PNG, TGA or BMP by the extension).
    // Throws Vl::Core::Debug::Exception naming the file when no frame was presented or the file
    // cannot be written.
    void SaveLast(const std::string& fileName) const;
    // Frames the device presented so far (0 without a device).
    int GetPresentedCount() const;

private:
    // The stand-in device behind the first live device actor that has one, or null.
    static const D3d9::Device* FindDevice();

    std::string mFramesFolder;
    int mLastWritten = 0;
};

} // namespace Vl::Host
