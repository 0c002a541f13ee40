#pragma once
// Reference counting shared by every object of the stand-in. An object has two counts: the public
// one of AddRef / Release (what Release answers), and an internal one held by the device for
// objects bound to it. It ends when both reach zero. When the public count reaches zero the object
// gets OnFinalRelease, where it lets go of what it holds for the caller (its device reference).

#include "D3d9/LiveObjects.h"
#include "Win32/ComQuery.h"
#include "Win32/objbase.h"

namespace D3d9 {

// The internal count, reached from an interface pointer with dynamic_cast; a pointer that is not
// one of the stand-in's objects has none, and the device refuses to bind it.
class Counted {
public:
    virtual void AddInternalRef() = 0;
    virtual void ReleaseInternal() = 0;

protected:
    virtual ~Counted() = default;
};

template <class Interface>
class ComObject : public Interface, public Counted {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Win32::AnswerQueryInterface(static_cast<Interface*>(this), iid, object,
                                           [this](REFIID offered) { return Offers(offered); });
    }
    ULONG AddRef() override { return ++mPublic; }
    ULONG Release() override
    {
        // A release too many answers 0 and changes nothing, rather than ending the object twice.
        if (mPublic == 0)
            return 0;
        ULONG count = --mPublic;
        if (count == 0) {
            // Holding an internal reference keeps the object alive through its own clean-up,
            // which may drop the last internal reference (a device unbinding its own surfaces).
            ++mInternal;
            OnFinalRelease();
            ReleaseInternal();
        }
        return count;
    }
    void AddInternalRef() override { ++mInternal; }
    void ReleaseInternal() override
    {
        if (mInternal > 0 && --mInternal == 0 && mPublic == 0)
            delete this;
    }

protected:
    // kind: the live-object counter of the object; ObjectKind::Count counts nothing.
    explicit ComObject(ObjectKind kind) : mKind(kind)
    {
        if (mKind != ObjectKind::Count)
            LiveObjects::Add(mKind);
    }
    ~ComObject() override
    {
        if (mKind != ObjectKind::Count)
            LiveObjects::Remove(mKind);
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Interfaces offered by QueryInterface besides IUnknown.
    virtual bool Offers(REFIID) const { return false; }
    virtual void OnFinalRelease() {}

private:
    ObjectKind mKind;
    ULONG mPublic = 1;
    ULONG mInternal = 0;
};

// A binding of the device: holds an internal reference on the bound object.
template <class T>
class Bound {
public:
    Bound() = default;
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    ~Bound() { Set(nullptr); }

    // False (and nothing changes) when object is not one of the stand-in's objects.
    bool Set(T* object)
    {
        Counted* counted = object ? dynamic_cast<Counted*>(object) : nullptr;
        if (object && !counted)
            return false;
        if (counted)
            counted->AddInternalRef();
        Counted* previous = mCounted;
        mObject = object;
        mCounted = counted;
        if (previous)
            previous->ReleaseInternal();
        return true;
    }
    T* Get() const { return mObject; }

private:
    T* mObject = nullptr;
    Counted* mCounted = nullptr;
};

// True when the pointer is one of the stand-in's objects.
template <class T>
bool IsOurs(T* object)
{
    return object && dynamic_cast<Counted*>(object) != nullptr;
}

} // namespace D3d9
