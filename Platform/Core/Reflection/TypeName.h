#pragma once
// Normalised class names from the compiler's raw type names.

#include <string>

namespace Vl::Core::Reflection {

// Demangles a raw name (typeid(T).name()) and writes it one fixed way, the same text in every
// library and build: no "class "/"struct "/"enum " prefixes, no blank before '*' or '&',
// ", " between template arguments, ">>" for nested closing brackets, and the standard
// library's inline ABI namespaces (std::__cxx11, std::__1) removed. A text that is not a
// mangled name is normalised as it stands. Saved documents carry these names.
std::string ConvertCppTypename(const std::string& rawName);

} // namespace Vl::Core::Reflection
