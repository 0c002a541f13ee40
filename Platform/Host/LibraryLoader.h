#pragma once
// Loads the engine libraries and plug-ins that the build put next to the host, and unloads them in
// the order the engine needs: VlOrrel's statics hold objects of VlOrrelD3d9, so VlOrrel goes first.

#include <string>
#include <vector>

namespace Vl::Host {

class LibraryLoader {
public:
    // The engine's libraries in load order; unloading runs in reverse, so VlOrrel is unloaded
    // before VlOrrelD3d9.
    static const std::vector<std::string>& GetEngineLibraries();

    LibraryLoader() = default;
    ~LibraryLoader();
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    // Loads every engine library found in folder (missing ones are skipped), logging which were
    // loaded. A library that exists but fails to load throws with the loader's reason.
    void LoadEngineLibraries(const std::string& folder);
    // Loads one library by path; throws with the loader's reason when it cannot be loaded.
    void Load(const std::string& path);
    // Unloads everything loaded, last loaded first.
    void UnloadAll();

    const std::vector<std::string>& GetLoaded() const { return mNames; }

private:
    std::vector<void*> mHandles;
    std::vector<std::string> mNames;
};

} // namespace Vl::Host
