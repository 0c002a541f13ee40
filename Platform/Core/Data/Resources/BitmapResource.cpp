/*
 * Defines the bitmap resource, whose reflection type declares IResource. Create only stores the
 * file name; Load decodes the file into the owned bitmap and Unload replaces it with a default
 * one. The largest read size is held in file-level statics that every instance shares.
 */
#include "Core/Data/Resources/BitmapResource.h"

#include "Core/Drawing/ImageFile.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Core::Data::Resources {

class BitmapResource::BitmapResourceType : public Reflection::ClassType<BitmapResource> {
public:
    BitmapResourceType() { AddInterface<IResource>(); }
};

BitmapResource::BitmapResourceType BitmapResource::sBitmapResourceType;

namespace {

// These limits are read at each Load, so a change affects only bitmaps loaded afterwards.
int sLargestWidth = Drawing::MaxImageFileSide;
int sLargestHeight = Drawing::MaxImageFileSide;

} // namespace

void BitmapResource::SetLargestSize(int width, int height)
{
    sLargestWidth = width;
    sLargestHeight = height;
}

int BitmapResource::GetLargestWidth()
{
    return sLargestWidth;
}

int BitmapResource::GetLargestHeight()
{
    return sLargestHeight;
}

const Reflection::IType& BitmapResource::GetType() const
{
    return sBitmapResourceType;
}

const std::vector<std::string>& BitmapResource::GetExtensions() const
{
    static const std::vector<std::string> extensions = {"png", "tga", "bmp", "jpg", "jpeg"};
    return extensions;
}

int BitmapResource::GetSize() const
{
    // Row pitch times row count: a pitch of 400 bytes and a height of 100 give 40000.
    return mBitmap.GetPitch() * mBitmap.GetHeight();
}

void BitmapResource::Create(const std::string& fileName)
{
    mFileName = fileName;
}

void BitmapResource::Load()
{
    mBitmap = Drawing::LoadImageFile(mFileName, sLargestWidth, sLargestHeight);
}

void BitmapResource::Unload()
{
    mBitmap = Drawing::Bitmap();
}

Drawing::Bitmap* BitmapResource::GetBitmap()
{
    return &mBitmap;
}

} // namespace Vl::Core::Data::Resources
