#pragma once
// An art asset: the prepared form of one art file (one variable set per material) as a resource
// of the core library's resource manager, so that every mesh naming the file shares one copy.

#include "Orrel/Art/IImporter.h"

#include "Core/Data/IResource.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Art {

class Asset : public Vl::Core::Reflection::Object, public Vl::Core::Data::IResource {
    VL_TYPE_DECLARATION(Asset)
public:
    // Empty: no sets, size 0, no file name.
    Asset() = default;
    // Copies share the same variable-set objects.
    Asset(const Asset& other) = default;
    Asset& operator=(const Asset& other) = default;
    ~Asset() override = default;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Every extension an importer reads (GetSupportedImportExtensions).
    const std::vector<std::string>& GetExtensions() const override;
    // The size in bytes of the file last loaded; 0 when nothing is loaded.
    int GetSize() const override { return mSize; }
    // Stores the location; loads nothing.
    void Create(const std::string& fileName) override { mFileName = fileName; }
    // Imports the file; when the import throws, the asset keeps its previous sets and size.
    void Load() override;
    // Empties the list of sets; size 0.
    void Unload() override;

    // The prepared sets, one per material, in the importer's order.
    VariableSetList& GetAsset() { return mSets; }
    const std::string& GetFileName() const { return mFileName; }

private:
    VariableSetList mSets;
    int mSize = 0;
    std::string mFileName;
};

// Registered with no parent type; offers IResource; no properties.
class Asset::AssetType : public Vl::Core::Reflection::ClassType<Asset> {
public:
    AssetType() { AddInterface<Vl::Core::Data::IResource>(); }
};

} // namespace Vl::Orrel::Art
