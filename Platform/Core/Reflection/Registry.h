#pragma once
// The process-wide type registry.

#include <string>
#include <vector>

namespace Vl::Core::Reflection {

class IType;

// The type that ends every parent chain and answers unknown names. Its name is "Null"; it
// supports no interface, creates nothing, answers empty properties and ignores settings.
const IType& NullType();

// The live type registered under the converted name, NullType() when there is none. When two
// live types share a name, the first registered one answers.
const IType& GetType(const std::string& name);

// Every live registered type, once per name, in registration order.
std::vector<const IType*> GetTypes();

// Used by Type's constructor and destructor.
void RegisterType(const IType& type);
void UnregisterType(const IType& type);

} // namespace Vl::Core::Reflection
