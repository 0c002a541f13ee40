// Url as a registered value type with its text form, so that configuration documents can set Url
// properties through Convert. The library's standard value types (std::string among them) are
// built earlier in the library's static initialisation: their sources come first in the library.

#include "Core/Io/Url.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/ValueType.h"

#include <string>

namespace Vl::Core::Io {

namespace {

Reflection::ValueType<Url> sUrlType;

Reflection::ConversionRegistration sTextToUrl(
    [](const boost::any& value) { return boost::any(Url(boost::any_cast<std::string>(value))); },
    Reflection::GetTypeOf<std::string>(), sUrlType);

Reflection::ConversionRegistration sUrlToText(
    [](const boost::any& value) { return boost::any(boost::any_cast<Url>(value).GetText()); },
    sUrlType, Reflection::GetTypeOf<std::string>());

} // namespace

} // namespace Vl::Core::Io
