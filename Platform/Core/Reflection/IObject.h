#pragma once
// An object that knows its registered type.

#include "Core/Reflection/IUnknown.h"

namespace Vl::Core::Reflection {

class IType;

// Objects travel through reflection as a boost::any holding their IObject*.
class IObject : public IUnknown {
public:
    // The registered type that describes this object (NullType() for none).
    virtual const IType& GetType() const = 0;
};

} // namespace Vl::Core::Reflection
