#pragma once
// A windowed device with helpers for texture tests: surface descriptions in 32-bit ARGB, images
// with a pattern, and the stand-in's objects behind the plug-in's textures.

#include "DeviceFixture.h"

#include "OrrelD3d9/ID3DTextureBase.h"

#include "Orrel/Rendering/ITexture.h"

#include "Core/Drawing/Bitmap.h"

#include "D3d9/DeviceLog.h"

#include <cstdint>
#include <cstring>

class TextureFixture : public DeviceFixture {
protected:
    using ITexture = Vl::Orrel::Rendering::ITexture;
    using Bitmap = Vl::Core::Drawing::Bitmap;
    using PixelFormat = Vl::Core::Drawing::PixelFormat;

    static PixelFormat Argb() { return BackBuffer().format; }

    static SurfaceDesc Desc(int type, int width, int height, int depthBits = 0,
                            int stencilBits = 0)
    {
        SurfaceDesc desc;
        desc.type = type;
        desc.format = Argb();
        desc.width = width;
        desc.height = height;
        desc.depthBits = depthBits;
        desc.stencilBits = stencilBits;
        return desc;
    }

    // A width x height image whose every byte differs from its neighbours (seeded by seed).
    static Bitmap Image(int width, int height, int seed = 0, PixelFormat format = Argb())
    {
        Bitmap image(width, height, format);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = image.GetRow(y);
            for (int x = 0; x < width * image.GetBytesPerPixel(); ++x) {
                row[x] = std::uint8_t(x * 7 + y * 13 + seed);
            }
        }
        return image;
    }

    // True when the stand-in surface holds exactly the image's rows.
    static bool Holds(D3d9::Surface& surface, const Vl::Core::Drawing::Surface& image)
    {
        if (int(surface.Desc().Width) != image.GetWidth() ||
            int(surface.Desc().Height) != image.GetHeight()) {
            return false;
        }
        const std::size_t rowBytes = std::size_t(image.GetWidth()) * image.GetBytesPerPixel();
        for (int y = 0; y < image.GetHeight(); ++y) {
            if (std::memcmp(surface.Bits() + std::size_t(y) * surface.Pitch(), image.GetRow(y),
                            rowBytes) != 0) {
                return false;
            }
        }
        return true;
    }

    // The stand-in object of the texture's Direct3D texture.
    template <class T>
    static T* StandinOf(ITexture& texture)
    {
        auto* base = dynamic_cast<Vl::OrrelD3d9::ID3DTextureBase*>(&texture);
        return base ? dynamic_cast<T*>(base->GetD3DTexture().Get()) : nullptr;
    }
};
