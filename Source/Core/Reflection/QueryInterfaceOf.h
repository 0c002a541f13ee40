#pragma once
// Asking an object for an interface by its reflection name.

#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Core::Reflection {

// The object's interface I, or null: for a null object, for an interface that the object's
// type (or one of its parents) does not list, or that the object does not derive from.
// Goes through the object's type, so it works across library boundaries. Never throws and
// never logs. object: a pointer to the object's IObject or to any class derived from it.
template <class I, class P>
boost::intrusive_ptr<I> QueryInterfaceOf(P* object) noexcept
{
    if (object == nullptr) {
        return nullptr;
    }
    try {
        IObject* base = object;
        IUnknown* unknown =
            base->GetType().QueryInterface(boost::any(base), GetTypeName<I>());
        return boost::intrusive_ptr<I>(dynamic_cast<I*>(unknown));
    } catch (...) {
        return nullptr;
    }
}

template <class I, class P>
boost::intrusive_ptr<I> QueryInterfaceOf(const boost::intrusive_ptr<P>& object) noexcept
{
    return QueryInterfaceOf<I>(object.get());
}

} // namespace Vl::Core::Reflection
