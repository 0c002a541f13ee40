/*
 * Resolves the attached script class name through the reflection registry, or answers the null
 * type while no class is attached.
 */
#include "Core/Scripting/ScriptWrapper.h"

#include "Core/Reflection/Registry.h"

namespace Vl::Core::Scripting {

const Reflection::IType& ScriptWrapper::GetType() const
{
    return mScriptClass.empty() ? Reflection::NullType() : Reflection::GetType(mScriptClass);
}

} // namespace Vl::Core::Scripting
