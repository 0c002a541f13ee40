#pragma once
// Base class of reflected classes that are not actors.

#include "Core/Reflection/IObject.h"

namespace Vl::Core::Reflection {

// A reflected class derives from Object (and its interfaces) and answers GetType with its
// static type object. Object alone answers the null type.
class Object : public IObject {
public:
    Object() = default;
    Object(const Object& other) = default;
    Object& operator=(const Object& other) = default;

    const IType& GetType() const override;
};

} // namespace Vl::Core::Reflection
