/*
 * Converts a switch's selection value and mask to and from text, and registers those conversions
 * in both directions between std::string and the two value types through static objects built when
 * the library loads. A SelectType is written as its decimal int, and a mask as flags joined by
 * ';'. The reading functions answer std::nullopt for text that does not parse, and the registered
 * conversions pass that on as an empty boost::any.
 */
#include "Orrel/Dag/Groups/SelectType.h"

#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TextValues.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/ValueType.h"

namespace Vl::Orrel::Dag::Groups {

namespace TextValues = Vl::Core::Reflection::TextValues;

std::string SelectTypeToText(SelectType value)
{
    return TextValues::FormatInt(static_cast<int>(value));
}

std::optional<SelectType> SelectTypeFromText(const std::string& text)
{
    const std::optional<int> value = TextValues::ParseInt(text);
    if (!value) {
        return std::nullopt;
    }
    // No range check: "5" gives SelectType(5), which a switch treats like None.
    return static_cast<SelectType>(*value);
}

std::string MaskToText(const std::vector<bool>& mask)
{
    std::string text;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (i > 0) {
            text += ';';
        }
        text += TextValues::FormatBool(mask[i]);
    }
    return text;
}

std::optional<std::vector<bool>> MaskFromText(const std::string& text)
{
    std::vector<bool> mask;
    // Blank text is the empty mask, so MaskToText of an empty mask reads back as the same mask.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return mask;
    }
    std::size_t start = 0;
    while (true) {
        // Each piece between separators goes to ParseBool, including empty ones. For the last
        // piece end is npos, so end - start wraps and substr clamps to the rest of the text. For
        // example, "true;0" reads [0,4) as "true", then from 5 to the end as "0", giving {true,
        // false}.
        const std::size_t end = text.find(';', start);
        const std::optional<bool> flag =
            TextValues::ParseBool(std::string_view(text).substr(start, end - start));
        if (!flag) {
            return std::nullopt;
        }
        mask.push_back(*flag);
        if (end == std::string::npos) {
            return mask;
        }
        start = end + 1;
    }
}

namespace {

using Vl::Core::Reflection::ConversionRegistration;
using Vl::Core::Reflection::GetTypeOf;

// The types first, since the conversions name them; all leave again at unload.
Vl::Core::Reflection::ValueType<SelectType> sSelectTypeType;
Vl::Core::Reflection::ValueType<std::vector<bool>> sMaskType;

// Assumes the value holds a std::string; boost::any_cast throws boost::bad_any_cast otherwise.
const std::string& Text(const boost::any& value)
{
    return boost::any_cast<const std::string&>(value);
}

template <class T>
boost::any Wrap(const std::optional<T>& value)
{
    // An empty any tells the conversion's caller that the text did not parse.
    return value ? boost::any(*value) : boost::any();
}

ConversionRegistration sSelectTypeToText(
    [](const boost::any& value) {
        return boost::any(SelectTypeToText(boost::any_cast<SelectType>(value)));
    },
    sSelectTypeType, GetTypeOf<std::string>());

ConversionRegistration sSelectTypeFromText(
    [](const boost::any& value) { return Wrap(SelectTypeFromText(Text(value))); },
    GetTypeOf<std::string>(), sSelectTypeType);

ConversionRegistration sMaskToText(
    [](const boost::any& value) {
        return boost::any(MaskToText(boost::any_cast<const std::vector<bool>&>(value)));
    },
    sMaskType, GetTypeOf<std::string>());

ConversionRegistration sMaskFromText(
    [](const boost::any& value) { return Wrap(MaskFromText(Text(value))); },
    GetTypeOf<std::string>(), sMaskType);

} // namespace

} // namespace Vl::Orrel::Dag::Groups
