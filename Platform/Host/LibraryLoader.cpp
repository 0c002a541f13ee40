/*
 * Opens shared libraries with dlopen and keeps each handle with its path, so that UnloadAll can
 * close them in reverse order of loading.
 */
#include "Host/LibraryLoader.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Io/Files.h"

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
        // A missing engine library is logged and skipped rather than thrown, so a build without
        // some libraries still runs.
        if (!Core::Io::FileExists(path)) {
            VL_LOG(1, "Host: " + name + " not built; skipped");
            continue;
        }
        Load(path);
    }
}

void LibraryLoader::Load(const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here with dlerror's
    // reason instead of at first use.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        VL_THROW("Host: unable to load library '" + path + "': " + (reason ? reason : "unknown reason"));
    }
    mHandles.push_back(handle);
    mNames.push_back(path);
    VL_LOG(1, "Host: loaded " + path);
}

void LibraryLoader::UnloadAll()
{
    // Handles and names are popped together, which keeps the two vectors the same length.
    while (!mHandles.empty()) {
        dlclose(mHandles.back());
        mHandles.pop_back();
        mNames.pop_back();
    }
}

} // namespace Vl::Host
