#pragma once
// Value conversions between registered types (text to values and back).

#include <boost/any.hpp>
#include <functional>
#include <string>

namespace Vl::Core::Reflection {

class IType;

// A conversion takes a value of its source type and answers a value of its target type, or an
// empty value when the source cannot be converted.
using Conversion = std::function<boost::any(const boost::any&)>;

// Converts the value (its type taken from what it holds) to the target type. A value that
// already has the target type is returned as it is. No conversion registered, or a text that
// does not parse, answers an empty boost::any (so the caller's any_cast throws bad_any_cast).
// Text conversions use the C locale whatever the global locale is.
boost::any Convert(const boost::any& value, const IType& type);

// Adds a conversion from one registered type to another, replacing an earlier one for the same
// pair. A pair involving NullType() is ignored (logged), since it could not be told apart.
// A library that registers conversions removes them at unload (see ConversionRegistration).
void RegisterConversion(const Conversion& function, const IType& from, const IType& to);
void UnregisterConversion(const IType& from, const IType& to);

// Registers a conversion for its lifetime: a static one registers at library load and removes
// its conversion at unload, so the registry never calls into an unloaded library.
class ConversionRegistration {
public:
    ConversionRegistration(const Conversion& function, const IType& from, const IType& to);
    ~ConversionRegistration();
    ConversionRegistration(const ConversionRegistration&) = delete;
    ConversionRegistration& operator=(const ConversionRegistration&) = delete;

private:
    std::string mFrom; // converted names: the types may be unloaded before this object
    std::string mTo;
};

} // namespace Vl::Core::Reflection
