/*
 * Loads shared libraries with dlopen and keeps each handle and its path in two parallel vectors
 * that grow and shrink together. Engine libraries come from a fixed list placed under a folder,
 * and missing files are skipped. Teardown calls the release entries newest first, then closes the
 * handles in the same reverse order. The destructor does this too.
 */
#include "Host/LibraryLoader.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Io/Files.h"

#include <algorithm>
#include <dlfcn.h>

namespace Vl::Host {

const std::vector<std::string>& LibraryLoader::GetEngineLibraries()
{
    static const std::vector<std::string> libraries = {
        "libVlOrrelD3d9.so", "libVlOrrel.so",     "libVlPhysicsKarma.so",
        "libVlInput.so",     "libVlSoundFmod.so", "libVlOrrelWeb.so",
    };
    return libraries;
}

LibraryLoader::~LibraryLoader()
{
    UnloadAll();
}

void LibraryLoader::LoadEngineLibraries(const std::string& folder)
{
    for (const std::string& name : GetEngineLibraries()) {
        std::string path = folder + "/" + name;
        if (!Core::Io::FileExists(path)) {
            VL_LOG(1, "Host: " + name + " not built; skipped");
            continue;
        }
        Load(path);
    }
}

void LibraryLoader::Load(const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not on first
    // use. RTLD_LOCAL keeps this library's symbols out of later libraries' lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        VL_THROW("Host: unable to load library '" + path + "': " + (reason ? reason : "unknown reason"));
    }
    mHandles.push_back(handle);
    mNames.push_back(path);
    VL_LOG(1, "Host: loaded " + path);
}

void LibraryLoader::ReleaseAll()
{
    // A library's handle also finds the entries of the libraries it depends on: each entry runs
    // once, for the last loaded library that reaches it.
    std::vector<void*> called;
    for (auto handle = mHandles.rbegin(); handle != mHandles.rend(); ++handle) {
        void* entry = dlsym(*handle, "VlReleaseLibrary");
        if (entry == nullptr || std::find(called.begin(), called.end(), entry) != called.end()) {
            continue;
        }
        called.push_back(entry);
        reinterpret_cast<void (*)()>(entry)();
    }
}

void LibraryLoader::UnloadAll()
{
    ReleaseAll();
    // Handles close from the back, so the newest library goes first. Both vectors pop together, so
    // an index still pairs a handle with its path.
    while (!mHandles.empty()) {
        dlclose(mHandles.back());
        mHandles.pop_back();
        mNames.pop_back();
    }
}

} // namespace Vl::Host
