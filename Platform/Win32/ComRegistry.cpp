/*
 * Keeps the COM classes that CoCreateInstance can make, together with the CoInitialize nesting
 * depth, in one process-wide registry built on first use. CoInitialize and CoUninitialize move the
 * depth up and down. CoCreateInstance reaches a class's factory only when the depth is above 0,
 * the caller allows in-process servers and the class id is listed; the factory then answers the
 * requested interface.
 */
#include "Win32/ComRegistry.h"

#include "Win32/DxDiag.h"
#include "Win32/Faults.h"

#include <vector>

namespace Win32 {
namespace {

struct Entry {
    CLSID classId;
    ComRegistry::Factory factory;
};

struct Registry {
    std::vector<Entry> classes;
    int depth = 0;
};

Registry Initial()
{
    Registry registry;
    registry.classes.push_back({CLSID_DxDiagProvider, &DxDiag::Create});
    return registry;
}

Registry& State()
{
    static Registry registry = Initial();
    return registry;
}

// Linear search. Register never adds a second entry for a class id, so the first match is the only
// one.
Entry* Find(REFCLSID classId)
{
    for (auto& entry : State().classes)
        if (entry.classId == classId)
            return &entry;
    return nullptr;
}

} // namespace

void ComRegistry::Register(REFCLSID classId, Factory factory)
{
    if (Entry* entry = Find(classId))
        entry->factory = std::move(factory);
    else
        State().classes.push_back({classId, std::move(factory)});
}

void ComRegistry::Unregister(REFCLSID classId)
{
    auto& classes = State().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->classId == classId) {
            classes.erase(it);
            return;
        }
}

bool ComRegistry::IsRegistered(REFCLSID classId) { return Find(classId) != nullptr; }

int ComRegistry::InitializeDepth() { return State().depth; }

void ComRegistry::Reset() { State() = Initial(); }

} // namespace Win32

HRESULT CoInitialize(LPVOID)
{
    if (Win32::Faults::Take(Win32::Call::CoInitialize))
        return E_FAIL;
    // The post-increment means the first call sees 0 and answers S_OK, while nested calls answer
    // S_FALSE. An injected failure leaves the depth unchanged.
    return Win32::State().depth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (Win32::State().depth > 0)
        --Win32::State().depth;
}

HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // *object is already null here, so every failure below leaves it null. The checks run in this
    // order, so an injected fault is reported ahead of every other cause.
    if (Win32::Faults::Take(Win32::Call::CoCreateInstance))
        return E_FAIL;
    if (Win32::State().depth == 0)
        return static_cast<HRESULT>(0x800401F0); // CO_E_NOTINITIALIZED
    // Aggregation is not supported by any class here; all classes are in-process servers.
    if (outer)
        return static_cast<HRESULT>(0x80040110); // CLASS_E_NOAGGREGATION
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    Win32::Entry* entry = Win32::Find(classId);
    if (!entry)
        return REGDB_E_CLASSNOTREG;
    return entry->factory(iid, object);
}
