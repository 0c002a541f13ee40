/*
 * Implements the art asset resource. Loading imports the stored file name through the importer
 * registry and records the file's byte size, and unloading empties the sets.
 */
#include "Orrel/Art/Asset.h"

#include "Orrel/Art/AssetIo.h"

#include "Core/Io/Files.h"

namespace Vl::Orrel::Art {

Asset::AssetType Asset::sAssetType;

const Vl::Core::Reflection::IType& Asset::GetType() const
{
    return sAssetType;
}

const std::vector<std::string>& Asset::GetExtensions() const
{
    return GetSupportedImportExtensions();
}

void Asset::Load()
{
    // The sets and size are built in locals before the swap, so an import that throws leaves both
    // members unchanged.
    VariableSetList sets = ImportAsset(mFileName);
    const int size = Vl::Core::Io::GetFileSize(mFileName);
    mSets.swap(sets);
    mSize = size;
}

void Asset::Unload()
{
    mSize = 0;
    mSets.clear();
}

} // namespace Vl::Orrel::Art
