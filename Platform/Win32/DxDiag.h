#pragma once
// The DirectX diagnostic provider of the COM shim (class CLSID_DxDiagProvider). Its containers
// and properties are a table that tests change; by default "DxDiag_SystemInfo" reports
// DirectX 9.0c. A provider copies the table when it hands out its root container.

#include "Win32/dxdiag.h"

#include <string>

namespace Win32 {

class DxDiag {
public:
    // container: a dotted path below the root ("DxDiag_SystemInfo"). Each call adds the
    // property or replaces its value and type.
    static void SetUInt(const std::string& container, const std::string& name, DWORD value);
    static void SetString(const std::string& container, const std::string& name,
                          const std::wstring& value);
    static void Remove(const std::string& container, const std::string& name);
    // Back to the default table (9, 0, "c").
    static void Reset();
    // Provider and container objects alive now, so tests can check every one was released.
    static int LiveObjects();
    // Class factory registered with the COM registry.
    static HRESULT Create(REFIID iid, void** object);
};

} // namespace Win32
