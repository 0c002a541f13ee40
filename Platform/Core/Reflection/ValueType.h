#pragma once
// Registered types of plain values (numbers, texts, identifiers, maths values).

#include "Core/Reflection/Type.h"

#include <typeinfo>

namespace Vl::Core::Reflection {

// Registers T under its converted name, so that Convert and GetTypeOf<T> can name it. Creates
// a default-constructed T held by value; values have no properties and offer no interfaces.
template <class T>
class ValueType : public Type {
public:
    ValueType() : Type(typeid(T).name()) {}
    boost::any CreateInstance() const override { return boost::any(T()); }
};

} // namespace Vl::Core::Reflection
