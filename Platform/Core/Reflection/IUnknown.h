#pragma once
// The root of every interface: counted through the one shared RefCount of its object.

#include "Core/Reflection/RefCount.h"

namespace Vl::Core::Reflection {

// Every interface derives from IUnknown. RefCount is a virtual base, so an object that offers
// several interfaces still has one count, and AddRef/Release are unambiguous on it.
// Interfaces declare no virtual destructor: RefCount's virtual destructor serves them all.
class IUnknown : public virtual RefCount {
};

} // namespace Vl::Core::Reflection
