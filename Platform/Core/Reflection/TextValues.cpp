/*
 * Writes and reads ints, unsigned ints, bools, floats and ";" lists of floats with std::to_chars
 * and std::from_chars, neither of which depends on the global locale. Parsers trim ASCII blanks
 * and then require the whole remaining text to be consumed; anything else gives std::nullopt.
 * FormatFloats joins FormatFloat results with ";", and ParseFloats splits on ";" and passes each
 * field to ParseFloat, so the two read each other's output.
 */
#include "Core/Reflection/TextValues.h"

#include <charconv>

namespace Vl::Core::Reflection::TextValues {

namespace {

// Example: 0.1f is written as "0.100000001", which reads back to the same float.
constexpr int FloatDigits = 9; // enough for every float to read back exactly

std::string_view Trim(std::string_view text)
{
    // Only space, tab, newline and carriage return are trimmed; other control characters make the
    // parse fail.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// from_chars over the whole trimmed text; a leading '+' is accepted for numbers.
template <class T>
std::optional<T> ParseNumber(std::string_view text)
{
    text = Trim(text);
    // from_chars rejects a leading '+', so one is stripped. The check on the second character
    // keeps "+-5" and "++5" from turning into "-5" and "+5"; they keep the '+' and fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // stop != end rejects trailing text: "12abc" stops after "12". An error rejects out-of-range
    // input such as "4294967296" for unsigned, and also "-1", because from_chars for unsigned
    // types does not accept '-'.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

template <class T>
std::string FormatNumber(T value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string FormatFloat(float value)
{
    // The longest 9-digit general form of a float, such as "-1.23456789e+38", is far shorter than
    // 48 characters.
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::general, FloatDigits);
    return std::string(buffer, result.ptr);
}

std::string FormatInt(int value)
{
    return FormatNumber(value);
}

std::string FormatUnsigned(unsigned int value)
{
    return FormatNumber(value);
}

std::string FormatBool(bool value)
{
    return value ? "true" : "false";
}

std::string FormatFloats(const float* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ';';
        }
        text += FormatFloat(values[i]);
    }
    return text;
}

std::optional<float> ParseFloat(std::string_view text)
{
    return ParseNumber<float>(text);
}

std::optional<int> ParseInt(std::string_view text)
{
    return ParseNumber<int>(text);
}

std::optional<unsigned int> ParseUnsigned(std::string_view text)
{
    return ParseNumber<unsigned int>(text);
}

std::optional<bool> ParseBool(std::string_view text)
{
    text = Trim(text);
    // Builds a lowercase copy, so "TRUE" and " True " both read as true.
    std::string lower;
    for (char c : text) {
        // ASCII only: the global locale must not change what a saved text means.
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Only these four spellings are accepted; "2" or "yes" gives std::nullopt.
    if (lower == "true" || lower == "1") {
        return true;
    }
    if (lower == "false" || lower == "0") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::vector<float>> ParseFloats(std::string_view text, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        // Example with count 3 and "1;2;3": the fields are "1", then "2", then the last field "3".
        // "1;2" has no separator at the second step and fails. "1;2;3;4" leaves "3;4" as the last
        // field, which fails to parse.
        const std::size_t separator = text.find(';');
        const bool last = i == count - 1;
        // The last field runs to the end; any further ';' makes it fail to parse.
        const std::string_view field = last ? text : text.substr(0, separator);
        if (!last && separator == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<float> value = ParseFloat(field);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
        if (!last) {
            // The text after the separator becomes the input for the next field.
            text.remove_prefix(separator + 1);
        }
    }
    return values;
}

} // namespace Vl::Core::Reflection::TextValues
