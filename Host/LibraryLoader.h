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
    // Calls the release entry ("VlReleaseLibrary", when a library has one) of every loaded
    // library, last loaded first and each entry once: the libraries let go of what they hold
    // process-wide for a scene, so nothing made by one library outlives it in another's statics.
    // The host calls it once the scene and the resources are released.
    void ReleaseAll();
    // Releases (ReleaseAll), then unloads everything loaded, last loaded first.
    void UnloadAll();

    const std::vector<std::string>& GetLoaded() const { return mNames; }

private:
    std::vector<void*> mHandles;
    std::vector<std::string> mNames;
};

} // namespace Vl::Host
