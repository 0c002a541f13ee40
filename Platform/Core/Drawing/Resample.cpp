/*
 * Scales one surface into another of the same format, either by copying the nearest pixel byte for
 * byte or by a two-pass filter. The filter first builds a table of weighted source taps for each
 * target column and for each target row. A horizontal pass then turns source rows into a float
 * buffer of source height by target width, and a vertical pass turns that buffer into the target.
 * Pixels are decoded to Argb and encoded back by a PixelCodec of the shared format, so the filter
 * works in four float channels whatever the storage.
 */
#include "Core/Drawing/Resample.h"

#include "Core/Drawing/PixelCodec.h"
#include "Core/Drawing/Surface.h"
#include "Core/Debug/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vl::Core::Drawing {

namespace {

// One source position read for a target position, and the share it adds to that target pixel.
struct Tap {
    int index;
    float weight;
};

// For every target position, the source positions it reads and their weights (summing to 1).
std::vector<std::vector<Tap>> MakeTaps(int sourceSize, int targetSize)
{
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(targetSize));
    double scale = double(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        std::vector<Tap>& list = taps[size_t(t)];
        if (targetSize <= sourceSize) {
            double begin = t * scale;
            double end = (t + 1) * scale;
            // Shrinking: each source pixel that overlaps the target's span weighs its overlap
            // divided by the span. Source 5 into target 2 gives scale 2.5; target 0 spans 0 to 2.5
            // and reads pixels 0, 1 and 2 with weights 0.4, 0.4 and 0.2.
            for (int s = int(std::floor(begin)); s < end && s < sourceSize; ++s) {
                double cover = std::min(end, s + 1.0) - std::max(begin, double(s));
                if (cover > 0) {
                    list.push_back({s, float(cover / scale)});
                }
            }
        } else {
            // Growing: the target pixel's centre is mapped into source coordinates and clamped so
            // the edges repeat. Source 2 into target 4 gives scale 0.5. Target 1 maps to 0.25 and
            // reads pixel 0 at 0.75 and pixel 1 at 0.25; target 3 maps to 1.25, is clamped to 1
            // and gets a single tap.
            double centre = (t + 0.5) * scale - 0.5;
            centre = std::clamp(centre, 0.0, double(sourceSize - 1));
            int low = int(std::floor(centre));
            int high = std::min(low + 1, sourceSize - 1);
            float fraction = float(centre - low);
            if (high == low) {
                list.push_back({low, 1.0f});
            } else {
                list.push_back({low, 1.0f - fraction});
                list.push_back({high, fraction});
            }
        }
    }
    return taps;
}

void ResampleNearest(const Surface& source, Surface& target)
{
    size_t bytes = size_t(source.GetBytesPerPixel());
    for (int y = 0; y < target.GetHeight(); ++y) {
        // Integer floor of y times the ratio, computed in 64 bits so large sizes do not overflow;
        // because y is below the target height, sy stays below the source height.
        int sy = int(std::int64_t(y) * source.GetHeight() / target.GetHeight());
        const std::uint8_t* in = source.GetRow(sy);
        std::uint8_t* out = target.GetRow(y);
        for (int x = 0; x < target.GetWidth(); ++x) {
            int sx = int(std::int64_t(x) * source.GetWidth() / target.GetWidth());
            std::memcpy(out + size_t(x) * bytes, in + size_t(sx) * bytes, bytes);
        }
    }
}

void ResampleFiltered(const Surface& source, Surface& target)
{
    PixelCodec codec(source.GetFormat());
    int bytes = codec.GetBytesPerPixel();
    int sw = source.GetWidth();
    int sh = source.GetHeight();
    int tw = target.GetWidth();
    int th = target.GetHeight();
    std::vector<std::vector<Tap>> columns = MakeTaps(sw, tw);
    std::vector<std::vector<Tap>> rows = MakeTaps(sh, th);

    // Horizontal pass: sh rows of tw pixels, four float channels each (a, r, g, b).
    std::vector<float> wide(size_t(sh) * size_t(tw) * 4);
    std::vector<Argb> line(static_cast<size_t>(sw));
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* in = source.GetRow(y);
        for (int x = 0; x < sw; ++x) {
            line[size_t(x)] = codec.Read(in + size_t(x) * size_t(bytes));
        }
        float* out = &wide[size_t(y) * size_t(tw) * 4];
        for (int x = 0; x < tw; ++x) {
            float sum[4] = {};
            for (const Tap& tap : columns[size_t(x)]) {
                const Argb& colour = line[size_t(tap.index)];
                sum[0] += tap.weight * colour.a;
                sum[1] += tap.weight * colour.r;
                sum[2] += tap.weight * colour.g;
                sum[3] += tap.weight * colour.b;
            }
            std::copy(sum, sum + 4, out + size_t(x) * 4);
        }
    }

    // Vertical pass straight into the target.
    auto toByte = [](float value) { return std::uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
    for (int y = 0; y < th; ++y) {
        std::uint8_t* out = target.GetRow(y);
        for (int x = 0; x < tw; ++x) {
            float sum[4] = {};
            for (const Tap& tap : rows[size_t(y)]) {
                const float* in = &wide[(size_t(tap.index) * size_t(tw) + size_t(x)) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += tap.weight * in[c];
                }
            }
            // toByte adds 0.5 to round to nearest and clamps into 0 to 255, so float error in the
            // weighted sums cannot wrap a byte.
            codec.Write(out + size_t(x) * size_t(bytes),
                        {toByte(sum[0]), toByte(sum[1]), toByte(sum[2]), toByte(sum[3])});
        }
    }
}

} // namespace

void Resample(const Surface& source, Surface& target, bool filter)
{
    if (source.GetFormat() != target.GetFormat()) {
        VL_THROW("Drawing: resampling between different pixel formats");
    }
    // A zero size on either side returns before anything divides by the target size or builds a
    // tap table.
    if (source.GetWidth() == 0 || source.GetHeight() == 0 || target.GetWidth() == 0
        || target.GetHeight() == 0) {
        return;
    }
    if (filter) {
        ResampleFiltered(source, target);
    } else {
        ResampleNearest(source, target);
    }
}

} // namespace Vl::Core::Drawing
