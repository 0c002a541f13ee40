#pragma once
// The resource manager: turns locations into resource ids (one id per location text) and ids into
// loaded resources. The kind of resource is chosen by the location's extension among the registered
// types that offer IResource, in registry order.

#include "Core/Data/IResource.h"
#include "Core/Debug/Exception.h"

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <string>
#include <vector>

namespace Vl::Core::Data {

class ResourceManager {
public:
    // Answered for a location no registered resource type reads.
    static constexpr int InvalidId = -1;

    // The id of the location: the same text always gives the same id. The resource is created,
    // not loaded. A location whose extension no resource type reads gives InvalidId (logged once
    // with code 2).
    int GetResourceId(const std::string& location);
    // The resource of an id, loaded on first use; null for an unknown id. A failed load throws the
    // resource's exception and is tried again on the next call.
    boost::intrusive_ptr<IResource> GetResource(int id);
    // The location of an id ("" for an unknown id).
    std::string GetLocation(int id) const;
    int GetResourceCount() const { return int(mEntries.size()); }

    // Releases every resource (the host does this before unloading the libraries whose types the
    // resources belong to). Ids given out before become unknown.
    void Clear();

private:
    struct Entry {
        std::string location;
        boost::intrusive_ptr<IResource> resource;
        bool loaded = false;
    };

    std::map<std::string, int> mIds;
    std::vector<Entry> mEntries;
};

// The process-wide resource manager.
ResourceManager& GetResourceManager();

// The resource of the id as T (null when it is of another kind). Throws
// Vl::Core::Debug::Exception "Unable to find resource." when the manager has none for the id.
template <class T>
boost::intrusive_ptr<T> GetResource(int id)
{
    boost::intrusive_ptr<IResource> resource = GetResourceManager().GetResource(id);
    if (!resource) {
        // Reported from the header's own place, the same in every library that expands it.
        throw ::Vl::Core::Debug::Exception("Unable to find resource.", __PRETTY_FUNCTION__,
                                           "Core\\Data\\ResourceManager", 154);
    }
    return boost::intrusive_ptr<T>(dynamic_cast<T*>(resource.get()));
}

} // namespace Vl::Core::Data
