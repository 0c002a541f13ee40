#pragma once
// Setting an object's properties through its reflected type, as the host does from a document.

#include "Core/Reflection/IObject.h"

#include <boost/any.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Tests {

using Properties = std::vector<std::pair<std::string, boost::any>>;

// Sets the properties through the object's type, in order.
template <class T>
void SetProperties(T& object, const Properties& properties)
{
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(&object));
    for (const auto& property : properties) {
        object.GetType().SetProperty(self, property.first, property.second);
    }
}

} // namespace Vl::Tests
