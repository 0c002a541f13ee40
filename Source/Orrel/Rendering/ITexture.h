#pragma once
// A texture or render-target texture made by IDevice::CreateTexture.

#include "Orrel/Rendering/IResource.h"

namespace Vl::Core::Drawing {
class Surface;
}

namespace Vl::Orrel::Rendering {

struct SurfaceDesc;

class ITexture : public IResource {
public:
    // Slot 2: the description the texture was made with; its format is the image format the
    // texture accepts.
    virtual const SurfaceDesc& GetDesc() const = 0;
    // Slot 3: uploads one image: index 0 for a 2D texture, the face 0..5 of a cube map. Every
    // mip level is built from the image. An image in another pixel format than the texture's is
    // ignored; a render target takes no images (logged at code 1); a mip level of the wrong
    // size throws Vl::Core::Debug::Exception "Non compliant mip map levels created.".
    virtual void Blit(Vl::Core::Drawing::Surface& image, int index) = 0;
};

} // namespace Vl::Orrel::Rendering
