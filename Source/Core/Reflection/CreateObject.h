#pragma once
// Creating an object by its registered type name.

#include "Core/Debug/Exception.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Vl::Core::Reflection {

// A new object of the registered type, holding one reference. Throws Debug::Exception when the
// name is not registered or the type makes no object; a type whose CreateInstance answers
// anything but an IObject* makes boost::any_cast throw boost::bad_any_cast.
inline boost::intrusive_ptr<IObject> CreateObject(const std::string& name)
{
    const IType& type = GetType(name);
    if (type.Equals(NullType())) {
        VL_THROW("Unable to create object because no type descriptor was found:  " + name);
    }
    IObject* object = boost::any_cast<IObject*>(type.CreateInstance());
    if (object == nullptr) {
        VL_THROW("Unable to create object of type: " + name);
    }
    return boost::intrusive_ptr<IObject>(object);
}

} // namespace Vl::Core::Reflection
