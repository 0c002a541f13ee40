#pragma once
// Numbers read from element, bone and key texts the way the C scan directives "%f" and "%u"
// read them, independent of the process locale.
//
// ScanFloat: leading white space, an optional sign, then a decimal or hexadecimal number,
// "inf", "infinity" or "nan". A value beyond the float range reads as an infinity of its sign,
// one too small for it as 0 (or the nearest subnormal): the field is read and reading goes on,
// so one out-of-range component never wipes out the components after it.
//
// ScanUnsigned: leading white space, an optional sign, decimal digits. A negative number wraps
// as the scan directive's does ("-1" reads as 4294967295); a magnitude beyond 32 bits reads as
// 4294967295 (where the directive would keep the low 32 bits, turning 4294967296 into 0), so
// index checks refuse it instead of taking it for a small index.
//
// Both answer the position just after the number, or `begin` when no number starts there (the
// value is then left as it was).

#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace Vl::Core::Math {

namespace Detail {

inline const char* SkipSpace(const char* p, const char* end)
{
    while (p != end && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

// The characters that can make up one "%f" number (digits, signs, point, exponent and hex
// letters, the letters of "infinity" and "nan", and the parentheses of "nan(...)").
inline bool IsNumberCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
           c == '(' || c == ')' || c == '_';
}

inline locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace Detail

inline const char* ScanFloat(const char* begin, const char* end, float& value)
{
    const char* start = Detail::SkipSpace(begin, end);
    const char* stop = start;
    while (stop != end && Detail::IsNumberCharacter(*stop)) {
        ++stop;
    }
    if (stop == start) {
        return begin;
    }
    // Only the candidate characters are copied, so reading many fields stays linear.
    const std::string token(start, stop);
    char* parsed = nullptr;
    const float read = strtof_l(token.c_str(), &parsed, Detail::ClassicLocale());
    if (parsed == token.c_str()) {
        return begin;
    }
    value = read;
    return start + (parsed - token.c_str());
}

inline const char* ScanUnsigned(const char* begin, const char* end, unsigned int& value)
{
    const char* p = Detail::SkipSpace(begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t magnitude = 0;
    const std::from_chars_result result = std::from_chars(p, end, magnitude);
    if (result.ptr == p) {
        return begin;
    }
    constexpr std::uint64_t largest = std::numeric_limits<unsigned int>::max();
    if (result.ec != std::errc() || magnitude > largest) {
        value = std::numeric_limits<unsigned int>::max();
    } else {
        value = negative ? static_cast<unsigned int>(0u - static_cast<unsigned int>(magnitude))
                         : static_cast<unsigned int>(magnitude);
    }
    return result.ptr;
}

} // namespace Vl::Core::Math
