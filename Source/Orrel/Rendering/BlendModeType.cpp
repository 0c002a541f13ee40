/*
 * Maps IDevice::BlendMode values to and from their text names through a table indexed by value
 * minus one. At load it registers a reflection type for the enumeration and two conversions that
 * use these functions to turn a BlendMode into a std::string and back.
 */
#include "Orrel/Rendering/BlendModeType.h"

#include "Orrel/Rendering/IDevice.h"

#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"

#include <iterator>
#include <typeinfo>

namespace Vl::Orrel::Rendering {

using BlendMode = IDevice::BlendMode;

namespace {

// Texts of the values 1 .. 15, in value order.
const char* const BlendModeTexts[] = {
    "Zero",         "One",           "SrcColor",     "InvSrcColor",     "SrcAlpha",
    "InvSrcAlpha",  "DestAlpha",     "InvDestAlpha", "DestColor",       "InvDestColor",
    "SrcAlphaSat",  "BothSrcAlpha",  "BothInvSrcAlpha", "BlendFactor",  "InvBlendFactor"};
// Ties the table length to the last enumerator (15), so a new last mode without a text fails to
// compile.
static_assert(std::size(BlendModeTexts) == static_cast<std::size_t>(BlendMode::InvBlendFactor),
              "one text per blend mode");

} // namespace

std::string BlendModeToText(int value)
{
    // Example: 5 reads index 4, "SrcAlpha"; 0 and 16 give the empty text.
    if (value < 1 || value > static_cast<int>(std::size(BlendModeTexts))) {
        return std::string();
    }
    return BlendModeTexts[value - 1];
}

int BlendModeFromText(const std::string& text)
{
    // "Default" is checked before the table and gives One, as an unmatched text does.
    if (text == "Default") {
        return static_cast<int>(BlendMode::One);
    }
    for (std::size_t i = 0; i < std::size(BlendModeTexts); ++i) {
        if (text == BlendModeTexts[i]) {
            // The table starts at value 1, so "Zero" at index 0 answers 1.
            return static_cast<int>(i + 1);
        }
    }
    return static_cast<int>(BlendMode::One);
}

BlendModeType::BlendModeType() : Type(typeid(BlendMode).name()) {}

Vl::Core::Reflection::IUnknown* BlendModeType::QueryInterface(const boost::any&,
                                                              const std::string&) const
{
    return nullptr;
}

boost::any BlendModeType::CreateInstance() const
{
    // New instances hold One, the same fallback as BlendModeFromText.
    return boost::any(new BlendMode(BlendMode::One));
}

namespace {

// Registered in this order at load: the type first, since the conversions name it.
BlendModeType sBlendModeType;

Vl::Core::Reflection::ConversionRegistration sBlendModeToText(
    [](const boost::any& value) {
        // any_cast throws boost::bad_any_cast unless the value holds exactly a BlendMode.
        return boost::any(BlendModeToText(static_cast<int>(boost::any_cast<BlendMode>(value))));
    },
    sBlendModeType, Vl::Core::Reflection::GetTypeOf<std::string>());

Vl::Core::Reflection::ConversionRegistration sBlendModeFromText(
    [](const boost::any& value) {
        // Unknown text becomes One before the cast back to BlendMode.
        return boost::any(static_cast<BlendMode>(BlendModeFromText(boost::any_cast<std::string>(value))));
    },
    Vl::Core::Reflection::GetTypeOf<std::string>(), sBlendModeType);

} // namespace

} // namespace Vl::Orrel::Rendering
