#pragma once
// Owning holder of one COM reference: releases it when replaced or destroyed, so a half-done
// set-up undoes itself in reverse order.

#include "Win32/objbase.h"

#include <utility>

namespace Win32 {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Shares the reference: adds one.
    explicit ComPtr(T* object) : mObject(object)
    {
        if (mObject)
            mObject->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.mObject) {}
    ComPtr(ComPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(mObject, other.mObject);
        return *this;
    }

    // Takes over a reference the caller already owns (a Create or Get result): adds none.
    static ComPtr Adopt(T* object)
    {
        ComPtr result;
        result.mObject = object;
        return result;
    }

    // Releases the held reference, if any.
    void Reset()
    {
        if (T* object = std::exchange(mObject, nullptr))
            object->Release();
    }

    // Releases the held reference and answers the slot for a function that writes a new one.
    T** ReleaseAndGetAddressOf()
    {
        Reset();
        return &mObject;
    }

    // Hands the reference to the caller, who must release it.
    T* Detach() { return std::exchange(mObject, nullptr); }

    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
};

} // namespace Win32
