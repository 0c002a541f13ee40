#include "Orrel/Art/Textures/FileTexture.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/RenderingUtility.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Data/Resources/BitmapResource.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Vl::Orrel::Art::Textures {

using Vl::Core::Data::Resources::BitmapResource;

FileTexture::FileTextureType FileTexture::sFileTextureType;

namespace {

// While the layers load, bitmap resources are read no larger than the device's largest texture
// at the texture level of detail: a larger image would only be shrunk to it, after costing its
// full size in memory. The setting before is restored afterwards.
class LargestBitmapScope {
public:
    explicit LargestBitmapScope(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
        : mWidth(BitmapResource::GetLargestWidth()), mHeight(BitmapResource::GetLargestHeight())
    {
        if (!device) {
            return;
        }
        const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
        BitmapResource::SetLargestSize(Scaled(caps.MaxTextureWidth),
                                       Scaled(caps.MaxTextureHeight));
    }
    ~LargestBitmapScope() { BitmapResource::SetLargestSize(mWidth, mHeight); }
    LargestBitmapScope(const LargestBitmapScope&) = delete;
    LargestBitmapScope& operator=(const LargestBitmapScope&) = delete;

private:
    // The largest side before the level of detail halves it; every side when the device gives none.
    static int Scaled(int largest)
    {
        if (largest <= 0) {
            return Vl::Core::Drawing::MaxImageFileSide;
        }
        const int lod = std::clamp(Vl::Orrel::Rendering::GetTextureLod(), 0, 16);
        return int(std::min<long long>(static_cast<long long>(largest) << lod,
                                       Vl::Core::Drawing::MaxImageFileSide));
    }

    int mWidth;
    int mHeight;
};

} // namespace

const Vl::Core::Reflection::IType& FileTexture::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sFileTextureType;
}

void FileTexture::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload || !chunk) {
        return;
    }
    // The texture is made from copies: making it resizes and reformats its bitmaps, and the
    // resources' bitmaps are shared by every texture naming the same file (shrinking them in
    // place would shrink the next texture again at a texture level of detail above 0).
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device =
        Vl::Orrel::Dag::GetCurrentDevice();
    const LargestBitmapScope largest(device);
    const Vl::Core::Data::ChunkList layers = chunk->GetChildren("Layer");
    // Any count of layers but 1 (a 2D texture) and 6 (a cube map) makes a volume texture: one
    // deeper or wider than the device's largest volume is refused before, or as soon as, the
    // first layer that shows it is read, not after every layer has been decoded.
    const bool volume = device && !layers.empty() && layers.size() != 1 && layers.size() != 6;
    const int extent = device ? device->GetCaps().MaxVolumeExtent : 0;
    if (volume && layers.size() > std::size_t(std::max(extent, 0))) {
        VL_THROW("File texture \"" + GetId().GetText() + "\": its " +
                 std::to_string(layers.size()) + " layers (the first \"" +
                 layers.front()->GetValue() +
                 "\") make a volume texture deeper than the device's largest volume extent, " +
                 std::to_string(extent) + ".");
    }
    // One copy per distinct file: layers that repeat a file (one picture on several faces of a
    // cube, repeated slices of a volume) share it, so it is resized and reformatted once.
    std::vector<Vl::Core::Drawing::Bitmap> copies;
    std::vector<std::size_t> copyOfLayer;
    std::map<int, std::size_t> copyOfResource;
    for (const Vl::Core::Data::ChunkPtr& layer : layers) {
        const int id = Vl::Core::Data::GetResourceManager().GetResourceId(layer->GetValue());
        const auto known = copyOfResource.find(id);
        if (known != copyOfResource.end()) {
            copyOfLayer.push_back(known->second);
            continue;
        }
        boost::intrusive_ptr<Vl::Core::Data::Resources::BitmapResource> resource =
            Vl::Core::Data::GetResource<Vl::Core::Data::Resources::BitmapResource>(id);
        if (!resource) {
            VL_THROW("File texture \"" + GetId().GetText() + "\": layer \"" + layer->GetValue() +
                     "\" is not a bitmap resource.");
        }
        const Vl::Core::Drawing::Bitmap* bitmap = resource->GetBitmap();
        if (bitmap == nullptr) {
            VL_THROW("File texture \"" + GetId().GetText() + "\": layer \"" + layer->GetValue() +
                     "\" holds no bitmap.");
        }
        if (volume) {
            int width = bitmap->GetWidth();
            int height = bitmap->GetHeight();
            Vl::Orrel::Rendering::GetTextureSize(width, height, device);
            if (width > extent || height > extent) {
                VL_THROW("File texture \"" + GetId().GetText() + "\": layer \"" +
                         layer->GetValue() + "\" makes a volume texture of " +
                         std::to_string(width) + " x " + std::to_string(height) +
                         ", beyond the device's largest volume extent, " +
                         std::to_string(extent) + ".");
            }
        }
        copyOfResource[id] = copies.size();
        copyOfLayer.push_back(copies.size());
        copies.push_back(*bitmap);
    }
    if (copies.empty()) {
        return;
    }
    if (!device) {
        // The texture lives on the current device: the universe that binds one must be
        // configured first.
        VL_THROW("File texture \"" + GetId().GetText() +
                 "\" configured before any rendering device is current: configure the universe "
                 "first.");
    }
    std::vector<Vl::Core::Drawing::Bitmap*> bitmaps;
    for (const std::size_t copy : copyOfLayer) {
        bitmaps.push_back(&copies[copy]);
    }
    try {
        mTexture = Vl::Orrel::Rendering::CreateTexture(bitmaps, device);
    } catch (const Vl::Core::Debug::Exception&) {
        // The device's refusal names no file: said first, with the texture, its first layer and
        // what was asked for.
        const std::string asked = volume ? " make a volume texture, which this device could not make"
                                         : " could not be made into a texture on this device";
        VL_LOG(2, "Error: file texture \"" + GetId().GetText() + "\": its " +
                      std::to_string(layers.size()) + " layer" + (layers.size() == 1 ? "" : "s") +
                      " (the first \"" + layers.front()->GetValue() + "\", " +
                      std::to_string(copies.front().GetWidth()) + " x " +
                      std::to_string(copies.front().GetHeight()) + ")" + asked + ".");
        throw;
    }
}

boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> FileTexture::GetTexture()
{
    return mTexture;
}

} // namespace Vl::Orrel::Art::Textures
