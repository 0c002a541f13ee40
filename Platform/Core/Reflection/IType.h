#pragma once
// The description of a registered class or value type.

#include <boost/any.hpp>
#include <string>
#include <vector>

namespace Vl::Core::Reflection {

class IUnknown;

// Type objects are static: built at library load, destroyed at unload, reached by const
// reference. Objects are passed as a boost::any holding their IObject*; property values as a
// boost::any holding the property's own type.
class IType {
public:
    virtual ~IType() = default;

    // Slot 0: the converted class name (ConvertCppTypename), the name the registry knows.
    virtual const std::string& GetName() const = 0;
    // Slot 1: the registered parent type, NullType() when there is none.
    virtual const IType& GetParent() const = 0;
    // Slot 2: true when both describe the same registered name.
    virtual bool Equals(const IType& other) const = 0;
    // Slot 3: the object's IUnknown when this type or one of its parents lists the interface
    // name, else null. Never throws. Cast the answer with dynamic_cast to the interface.
    virtual IUnknown* QueryInterface(const boost::any& object, const std::string& name) const = 0;
    // Slot 4: true when this type or one of its parents lists the interface name.
    virtual bool SupportsInterface(const std::string& name) const = 0;
    // Slot 5: a new instance as a boost::any holding its IObject* (the caller takes the
    // reference); a null IObject* for a type that cannot be instantiated.
    virtual boost::any CreateInstance() const = 0;
    // Slot 6: this type's own property names, in the order the type listed them.
    virtual const std::vector<std::string>& GetProperties() const = 0;
    // Slot 7: the value of a property of the object; "Null" answers int 0; keys this type does
    // not know go to the parent; the end of the chain answers an empty value.
    virtual boost::any GetProperty(const boost::any& object, const std::string& key) const = 0;
    // Slot 8: sets a property of the object; "Null" is ignored; unknown keys go to the parent.
    // A value of the wrong type throws boost::bad_any_cast and leaves the member unchanged.
    virtual void SetProperty(const boost::any& object, const std::string& key,
                             const boost::any& value) const = 0;
};

} // namespace Vl::Core::Reflection
