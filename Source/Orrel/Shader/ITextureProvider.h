#pragma once
// An object that hands out a texture.

#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
class ITexture;
}

namespace Vl::Orrel::Shader {

class ITextureProvider : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the texture the object hands out (may be null).
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> GetTexture() = 0;
};

} // namespace Vl::Orrel::Shader
