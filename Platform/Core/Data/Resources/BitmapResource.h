#pragma once
// An image file as a resource: the bitmap of a PNG, TGA, BMP or JPEG file.

#include "Core/Data/IResource.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Reflection/Object.h"

#include <string>
#include <vector>

namespace Vl::Core::Data::Resources {

class BitmapResource : public Reflection::Object, public IResource {
public:
    class BitmapResourceType;
    static BitmapResourceType sBitmapResourceType;

    const Reflection::IType& GetType() const override;

    const std::vector<std::string>& GetExtensions() const override;
    int GetSize() const override;
    void Create(const std::string& fileName) override;
    // Reads the file (Drawing::LoadImageFile); on failure the bitmap stays as it was.
    void Load() override;
    void Unload() override;

    // The loaded bitmap (empty before Load); owned by the resource.
    virtual Drawing::Bitmap* GetBitmap();

    // The largest bitmap worth reading, for every bitmap resource loaded from then on: a larger
    // image is halved while it is read until it fits (Drawing::LoadImageFile). By default
    // (Drawing::MaxImageFileSide) every image is read at its own size.
    static void SetLargestSize(int width, int height);
    static int GetLargestWidth();
    static int GetLargestHeight();

    const std::string& GetFileName() const { return mFileName; }

private:
    std::string mFileName;
    Drawing::Bitmap mBitmap;
};

} // namespace Vl::Core::Data::Resources
