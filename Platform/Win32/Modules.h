#pragma once
// Registry of named in-process modules behind LoadLibraryA / GetProcAddress / FreeLibrary. A
// library of this tree registers its module when it is loaded (VlD3d9 registers "d3d9.dll" with
// Direct3DCreate9). A name can also be mapped to a shared object of the build's bin folder, which
// LoadLibraryA loads on first use so that its registration runs. Code is never unloaded: a
// module's reference count only tells the tests whether every LoadLibraryA was balanced.

#include "Win32/windows.h"

#include <map>
#include <string>

namespace Win32 {

class Modules {
public:
    using Exports = std::map<std::string, FARPROC>;

    // Registers (or replaces the exports of) a module. Names compare without case and without
    // directory ("C:\\WINDOWS\\system32\\D3D9.DLL" finds "d3d9.dll").
    static void Register(const std::string& name, Exports exports);
    // The module is gone: LoadLibraryA answers null and no shared object is loaded for it.
    // Handles already given out stay valid but find no export.
    static void Unregister(const std::string& name);
    // Removes one export: GetProcAddress then answers null for it.
    static void RemoveExport(const std::string& name, const std::string& procName);
    // LoadLibraryA(name) loads sharedObject (a file name in the folder of this library) first
    // when the module is not registered yet.
    static void MapFile(const std::string& name, const std::string& sharedObject);
    // Outstanding LoadLibraryA references of the module (0 when unknown).
    static int References(const std::string& name);
};

} // namespace Win32
