#pragma once
// Text forms of plain values, in the C locale whatever the global locale is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vl::Core::Reflection::TextValues {

// Nine significant digits: every float reads back to the same bits.
std::string FormatFloat(float value);
std::string FormatInt(int value);
std::string FormatUnsigned(unsigned int value);
// "true" or "false".
std::string FormatBool(bool value);
// The values written with FormatFloat, separated by ";".
std::string FormatFloats(const float* values, int count);

// Each parser takes the whole text, blanks around it allowed, and answers nothing when the
// text is not exactly one value of the kind (or is out of its range).
std::optional<float> ParseFloat(std::string_view text);
std::optional<int> ParseInt(std::string_view text);
std::optional<unsigned int> ParseUnsigned(std::string_view text);
// "true"/"false" in any letter case, or "1"/"0".
std::optional<bool> ParseBool(std::string_view text);
// Exactly count floats separated by ";".
std::optional<std::vector<float>> ParseFloats(std::string_view text, int count);

} // namespace Vl::Core::Reflection::TextValues
