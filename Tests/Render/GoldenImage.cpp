/*
 * Compares a presented frame with a stored PNG, channel by channel, or replaces the PNG when
 * VL_UPDATE_EXPECTED is "1". Each frame pixel is read as floats through the texel reader, rounded
 * to 8 bits and compared with the decoded expected pixel; alpha is never compared. On any failure
 * the frame is saved under Render/Actual, and on a pixel mismatch a scaled difference image is
 * also saved under Render/Diff, both relative to the working directory.
 */
#include "GoldenImage.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Drawing/PixelCodec.h"
#include "D3d9/Raster/SurfaceImage.h"
#include "D3d9/Raster/Texel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace RenderTest {

::testing::AssertionResult MatchesGolden(const D3d9::PresentedFrame& frame,
                                         const std::string& name, int tolerance)
{
    namespace fs = std::filesystem;
    using namespace Vl::Core::Drawing;
    const fs::path expectedPath = fs::path(VL_RENDER_EXPECTED_DIR) / (name + ".png");
    const char* update = std::getenv("VL_UPDATE_EXPECTED");
    // Only the exact value "1" updates. Any other value, or none, falls through to a comparison,
    // and the update itself always reports success.
    if (update && std::string(update) == "1") {
        D3d9::Raster::SurfaceImage::Save(frame, expectedPath.string());
        return ::testing::AssertionSuccess() << "expected image updated";
    }
    const fs::path actualPath = fs::path("Render") / "Actual" / (name + ".png");
    const fs::path diffPath = fs::path("Render") / "Diff" / (name + ".png");
    auto writeActual = [&] {
        fs::create_directories(actualPath.parent_path());
        D3d9::Raster::SurfaceImage::Save(frame, actualPath.string());
    };
    if (!fs::exists(expectedPath)) {
        writeActual();
        return ::testing::AssertionFailure()
               << "no expected image " << expectedPath << "; the frame is in " << actualPath;
    }
    Bitmap expected = LoadImageFile(expectedPath.string());
    // A size mismatch fails before any pixel is read, because the loop below indexes the expected
    // rows by the frame's size.
    if (expected.GetWidth() != int(frame.Width) || expected.GetHeight() != int(frame.Height)) {
        writeActual();
        return ::testing::AssertionFailure() << name << ": size differs from the expected image";
    }
    PixelCodec codec(expected.GetFormat());
    Bitmap diff(int(frame.Width), int(frame.Height),
                PixelFormat(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u,
                            PixelFormat::IntegerFlag));
    // worst is the largest delta of any channel, including deltas within tolerance.
    int mismatches = 0, worst = 0;
    for (int y = 0; y < int(frame.Height); ++y) {
        for (int x = 0; x < int(frame.Width); ++x) {
            float actual[4];
            D3d9::Raster::Texel::Read(frame.Pixels.data(), frame.Pitch, frame.Format, x, y, actual);
            const Argb e = codec.Read(expected.GetRow(y) + x * codec.GetBytesPerPixel());
            const int want[3] = {e.r, e.g, e.b};
            std::uint8_t* d = diff.GetRow(y) + 4 * x;
            bool bad = false;
            for (int k = 0; k < 3; ++k) {
                // Clamps, then rounds to nearest: 0.5 gives int(128.0) = 128.
                const int got = int(std::clamp(actual[k], 0.0f, 1.0f) * 255.0f + 0.5f);
                const int delta = std::abs(got - want[k]);
                worst = std::max(worst, delta);
                // The comparison is strict, so with tolerance 2 a delta of 2 still matches.
                bad = bad || delta > tolerance;
                // Channel k goes to byte 2 - k, so red lands in the red mask's byte. A delta of 10
                // shows as 40, and 64 or more saturates at 255.
                d[2 - k] = std::uint8_t(std::min(255, delta * 4));
            }
            d[3] = 255;
            mismatches += bad ? 1 : 0;
        }
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    writeActual();
    fs::create_directories(diffPath.parent_path());
    SaveImageFile(diff, diffPath.string());
    return ::testing::AssertionFailure()
           << name << ": " << mismatches << " pixels differ by more than " << tolerance
           << " (worst " << worst << "); see " << actualPath << " and " << diffPath;
}

} // namespace RenderTest
