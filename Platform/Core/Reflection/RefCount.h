#pragma once
// Intrusive reference count shared by every counted object of the engine.

namespace Vl::Core::Reflection {

// A virtual base of every counted object: one count per object however many interfaces it has.
// A new object starts at 0; whoever wraps it in a boost::intrusive_ptr holds the first reference.
// The last Release deletes the object through the virtual destructor.
class RefCount {
public:
    RefCount() = default;
    // A copy is a new object: its count starts at 0, whatever the source's count is.
    RefCount(const RefCount&) : mCount(0) {}
    // Assignment copies values, never references: the target keeps its own count.
    RefCount& operator=(const RefCount&) { return *this; }
    virtual ~RefCount() = default;

    // Adds one reference; returns the new count.
    unsigned long AddRef() const { return ++mCount; }
    // Removes one reference; deletes the object when none is left. Returns the new count.
    unsigned long Release() const;
    // The number of references held now.
    unsigned long GetRefCount() const { return mCount; }

private:
    mutable unsigned long mCount = 0;
};

// Found by argument-dependent lookup, so boost::intrusive_ptr works for every counted class.
inline void intrusive_ptr_add_ref(const RefCount* object) { object->AddRef(); }
inline void intrusive_ptr_release(const RefCount* object) { object->Release(); }

} // namespace Vl::Core::Reflection
