#pragma once
// Writing one per-object value (a matrix, camera or light value) into a variable set.

#include "Orrel/Shader/VariableDesc.h"

#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Shader {

class VariableSet;

// Puts value into element 0 of the set's first variable named desc.Name. When the set has none,
// a Variable<T> described by desc with Size 1 is appended first. An existing variable keeps its
// description, except that one of Size 0 is given Size 1 so that the value has a place. An
// existing variable of another element type throws boost::bad_any_cast and is unchanged.
// Runs for every drawn object every frame: no allocation once the variable exists.
// Instantiated for T = Matrix4x4<float>, float and Vector4<float>.
template <class T>
void SetVariableValue(const VariableDesc& desc, const T& value,
                      const boost::shared_ptr<VariableSet>& set);

} // namespace Vl::Orrel::Shader
