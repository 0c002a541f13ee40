/*
 * Maps location texts to ids and ids to resources. GetResourceId picks the first registered
 * IResource type whose extension list holds the location's extension, calls Create, and stores the
 * resource at the next index of mEntries; mIds maps the text back to that index. GetResource loads
 * an entry on its first request.
 */
#include "Core/Data/ResourceManager.h"

#include "Core/Debug/Log.h"
#include "Core/Io/Files.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/TypesImplementing.h"

#include <algorithm>

namespace Vl::Core::Data {

namespace {

// A new resource of the first registered type that reads the extension, or null.
boost::intrusive_ptr<IResource> CreateResourceFor(const std::string& extension)
{
    for (const Reflection::IType* type : Reflection::GetTypesImplementing<IResource>()) {
        // A new object of each registered type is made just to read its extension list, so the
        // search costs one creation per type tried.
        boost::intrusive_ptr<Reflection::IObject> object = Reflection::CreateObject(type->GetName());
        boost::intrusive_ptr<IResource> resource = Reflection::QueryInterfaceOf<IResource>(object);
        if (!resource) {
            continue;
        }
        const std::vector<std::string>& extensions = resource->GetExtensions();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            return resource;
        }
    }
    return nullptr;
}

} // namespace

int ResourceManager::GetResourceId(const std::string& location)
{
    auto known = mIds.find(location);
    if (known != mIds.end()) {
        return known->second;
    }
    // An unread location is not stored in mIds, so each request for it repeats the search and the
    // log.
    boost::intrusive_ptr<IResource> resource = CreateResourceFor(Io::GetFilenameExt(location));
    if (!resource) {
        VL_LOG(2, "Data: no resource type reads '" + location + "'");
        return InvalidId;
    }
    resource->Create(location);
    // The id is the entry's index: with three entries stored, the next location gets 3.
    int id = int(mEntries.size());
    mEntries.push_back(Entry{location, resource, false});
    mIds[location] = id;
    return id;
}

boost::intrusive_ptr<IResource> ResourceManager::GetResource(int id)
{
    if (id < 0 || id >= int(mEntries.size())) {
        return nullptr;
    }
    Entry& entry = mEntries[size_t(id)];
    // loaded is set only once Load has returned, so a Load that throws leaves the entry to be
    // tried on the next call.
    if (!entry.loaded) {
        entry.resource->Load();
        entry.loaded = true;
    }
    return entry.resource;
}

std::string ResourceManager::GetLocation(int id) const
{
    return id < 0 || id >= int(mEntries.size()) ? std::string() : mEntries[size_t(id)].location;
}

void ResourceManager::Clear()
{
    // Moved out first: a resource's destructor may ask the manager again.
    std::vector<Entry> entries;
    entries.swap(mEntries);
    // mEntries is already empty here, so any call made while the old resources are destroyed sees
    // no ids, and new ids start again at 0.
    mIds.clear();
    entries.clear();
}

ResourceManager& GetResourceManager()
{
    static ResourceManager manager;
    return manager;
}

} // namespace Vl::Core::Data
