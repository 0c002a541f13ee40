#pragma once
// The QueryInterface answer shared by the stand-ins' COM objects that implement one interface.

#include "Win32/objbase.h"

namespace Win32 {

// A null out-pointer gives E_POINTER. IUnknown, or an iid for which offers(iid) is true, gives
// the object as Interface with one more reference (its own AddRef) and S_OK. Any other iid gives
// E_NOINTERFACE and a null pointer.
template <class Interface, class Offers>
HRESULT AnswerQueryInterface(Interface* self, REFIID iid, void** object, Offers offers)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || offers(iid)) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Win32
