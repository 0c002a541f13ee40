#pragma once
// Creating one instance of a registered translator or preprocessor type for one use.

#include "Core/Debug/Exception.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Shader {

// A new object of the type, asked for its interface I. The type was listed as offering I;
// an object that does not answer it throws Vl::Core::Debug::Exception naming both, and a type
// that cannot be created throws CreateObject's exception. The caller holds the only reference.
template <class I>
boost::intrusive_ptr<I> CreateCompilerInstance(const Vl::Core::Reflection::IType& type)
{
    const boost::intrusive_ptr<Vl::Core::Reflection::IObject> object =
        Vl::Core::Reflection::CreateObject(type.GetName());
    boost::intrusive_ptr<I> result = Vl::Core::Reflection::QueryInterfaceOf<I>(object);
    if (!result) {
        VL_THROW("Type " + type.GetName() + " does not offer the interface " +
                 Vl::Core::Reflection::GetTypeName<I>());
    }
    return result;
}

} // namespace Vl::Orrel::Shader
