#pragma once
// The COM class registry behind CoCreateInstance. It starts with the DirectX diagnostic provider
// (Win32::DxDiag); tests register their own classes or take one away.

#include "Win32/objbase.h"

#include <functional>

namespace Win32 {

class ComRegistry {
public:
    // Makes an object of the class and answers the asked interface (one reference) in *object.
    using Factory = std::function<HRESULT(REFIID iid, void** object)>;

    static void Register(REFCLSID classId, Factory factory);
    static void Unregister(REFCLSID classId);
    static bool IsRegistered(REFCLSID classId);
    // Depth of CoInitialize calls not yet balanced by CoUninitialize.
    static int InitializeDepth();
    // The registry as at start: only the diagnostic provider, COM not initialised.
    static void Reset();
};

} // namespace Win32
