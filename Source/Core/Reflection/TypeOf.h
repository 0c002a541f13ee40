#pragma once
// The reflection name and the registered type of a C++ type.

#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"

#include <string>
#include <typeinfo>

namespace Vl::Core::Reflection {

// The converted name of T: the form in which interfaces are listed and asked for and in which
// element types are saved. ConvertCppTypename caches its answers; a function-local static here
// would be a unique symbol that keeps a plug-in from ever being unloaded.
template <class T>
std::string GetTypeName()
{
    return ConvertCppTypename(typeid(T).name());
}

// The registered type of T (NullType() when T is not registered). Looked up on every call,
// since the library that registered it may have been unloaded since.
template <class T>
const IType& GetTypeOf()
{
    return GetType(GetTypeName<T>());
}

} // namespace Vl::Core::Reflection
