/*
 * Object itself describes no type, so it answers the null type.
 */
#include "Core/Reflection/Object.h"
#include "Core/Reflection/Registry.h"

namespace Vl::Core::Reflection {

const IType& Object::GetType() const
{
    return NullType();
}

} // namespace Vl::Core::Reflection
