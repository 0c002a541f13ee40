#pragma once
// An actor that owns one device texture made from bitmap resources: its "Layer" children name
// the bitmaps; one gives a 2D texture, six a cube map, any other number a volume texture.
// Other actors ask it for ITextureProvider.

#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Shader/ITextureProvider.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Art::Textures {

class FileTexture : public Vl::Core::Engine::Actor, public Vl::Orrel::Shader::ITextureProvider {
    VL_TYPE_DECLARATION(FileTexture)
public:
    FileTexture() = default;
    FileTexture(const FileTexture&) = delete;
    FileTexture& operator=(const FileTexture&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Creates the texture once (reload true changes nothing) on the current device from the
    // "Layer" bitmaps, in document order. A location the resource manager does not know throws
    // "Unable to find resource."; layers configured before any device is current throw naming
    // the actor. No layers: no texture.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // A new reference to the texture; null before configuration or without layers.
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> GetTexture() override;

private:
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> mTexture;
};

class FileTexture::FileTextureType
    : public Vl::Core::Reflection::ClassType<FileTexture, Vl::Core::Engine::Actor> {
public:
    FileTextureType() { AddInterface<Vl::Orrel::Shader::ITextureProvider>(); }
};

} // namespace Vl::Orrel::Art::Textures
