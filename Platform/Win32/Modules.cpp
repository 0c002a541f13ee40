/*
 * Backs LoadLibraryA, GetProcAddress and FreeLibrary with a process-wide table of module records,
 * keyed by lowercased base name, and a map from names to shared objects. If no registered record
 * exists yet, LoadLibraryA first loads the mapped shared object so that its registration can run.
 * It then counts a reference and hands out the record's address as the handle. GetProcAddress and
 * FreeLibrary turn a handle back into its record by scanning the table.
 */
#include "Win32/Modules.h"

#include "Win32/Faults.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace Win32 {
namespace {

struct Module {
    bool registered = false;
    Modules::Exports exports;
    int references = 0;
};

struct Registry {
    // Records are never erased, so a handle (the record's address) stays valid for the process.
    std::map<std::string, std::unique_ptr<Module>> modules;
    std::map<std::string, std::string> files;
};

Registry& State()
{
    static Registry registry = [] {
        Registry initial;
        // d3d9.dll starts out mapped to its shared object, so loading it needs no MapFile call
        // first.
        initial.files["d3d9.dll"] = "libVlD3d9.so";
        return initial;
    }();
    return registry;
}

std::string Key(const std::string& name)
{
    // Strips everything up to the last slash or backslash and lowercases the rest:
    // "C:\WINDOWS\D3D9.DLL" gives "d3d9.dll".
    auto slash = name.find_last_of("\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return base;
}

Module& Record(const std::string& key)
{
    // operator[] adds an empty slot for a new key. The record is made once and kept, so its
    // address, which is the handle, does not change.
    auto& slot = State().modules[key];
    if (!slot)
        slot = std::make_unique<Module>();
    return *slot;
}

Module* Find(const std::string& key)
{
    auto it = State().modules.find(key);
    return it == State().modules.end() ? nullptr : it->second.get();
}

// Loads a shared object that lies next to this library, so the build's bin folder is searched
// whatever the program's own search path is.
void LoadSharedObject(const std::string& file)
{
    Dl_info info{};
    std::string path = file;
    // dladdr gives the path of the file holding this function, and the shared object is looked for
    // in that folder first. The bare name, searched the usual way, is tried only when that load
    // fails or no folder is known.
    if (dladdr(reinterpret_cast<void*>(&LoadSharedObject), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        auto slash = self.find_last_of('/');
        if (slash != std::string::npos)
            path = self.substr(0, slash + 1) + file;
    }
    // The handle is deliberately kept: modules never unload their code.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
        dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

Module* FromHandle(HMODULE handle)
{
    for (auto& [key, module] : State().modules)
        if (reinterpret_cast<HMODULE>(module.get()) == handle)
            return module.get();
    return nullptr;
}

} // namespace

void Modules::Register(const std::string& name, Exports exports)
{
    Module& module = Record(Key(name));
    module.registered = true;
    module.exports = std::move(exports);
}

void Modules::Unregister(const std::string& name)
{
    std::string key = Key(name);
    // Removing the file mapping stops LoadLibraryA from loading the shared object again for this
    // name.
    State().files.erase(key);
    if (Module* module = Find(key)) {
        module->registered = false;
        module->exports.clear();
    }
}

void Modules::RemoveExport(const std::string& name, const std::string& procName)
{
    if (Module* module = Find(Key(name)))
        module->exports.erase(procName);
}

void Modules::MapFile(const std::string& name, const std::string& sharedObject)
{
    State().files[Key(name)] = sharedObject;
}

int Modules::References(const std::string& name)
{
    Module* module = Find(Key(name));
    return module ? module->references : 0;
}

} // namespace Win32

using Win32::Call;
using Win32::Faults;

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (Faults::Take(Call::LoadLibraryA) || !fileName)
        return nullptr;
    std::string key = Win32::Key(fileName);
    Win32::Module* module = Win32::Find(key);
    // A record that is known but not registered also gets a load attempt, as long as its mapping
    // is still present.
    if (!module || !module->registered) {
        auto file = Win32::State().files.find(key);
        if (file != Win32::State().files.end())
            Win32::LoadSharedObject(file->second);
        // Looked up again because loading may have run a registration that added or filled the
        // record.
        module = Win32::Find(key);
    }
    if (!module || !module->registered)
        return nullptr;
    // Each successful load adds one reference, even when the same name is loaded again.
    ++module->references;
    return reinterpret_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName)
{
    if (Faults::Take(Call::GetProcAddress) || !procName)
        return nullptr;
    Win32::Module* module = Win32::FromHandle(handle);
    if (!module)
        return nullptr;
    auto it = module->exports.find(procName);
    return it == module->exports.end() ? nullptr : it->second;
}

BOOL FreeLibrary(HMODULE handle)
{
    if (Faults::Take(Call::FreeLibrary))
        return FALSE;
    Win32::Module* module = Win32::FromHandle(handle);
    // The count never goes below 0: a FreeLibrary without a matching load fails.
    if (!module || module->references == 0)
        return FALSE;
    --module->references;
    return TRUE;
}
