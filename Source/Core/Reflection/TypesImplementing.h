#pragma once
// Listing the registered types that offer an interface.

#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeOf.h"

#include <vector>

namespace Vl::Core::Reflection {

// Every registered type whose SupportsInterface answers true for I, in registry order.
template <class I>
std::vector<const IType*> GetTypesImplementing()
{
    std::vector<const IType*> result;
    for (const IType* type : GetTypes()) {
        if (type->SupportsInterface(GetTypeName<I>())) {
            result.push_back(type);
        }
    }
    return result;
}

} // namespace Vl::Core::Reflection
