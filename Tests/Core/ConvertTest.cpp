/*
 * Tests Convert, which turns a boost::any into the type named by a type descriptor. It answers an
 * empty any when the text cannot be read or no conversion exists for the pair. Every value in
 * Cases() is written to text, compared with its expected spelling and read back bit for bit. The
 * same round trips are then repeated under a global C++ locale and a global C locale that use a
 * decimal comma, and the output must not change. Another test checks that a conversion added at
 * run time works only while its registration object lives.
 */
#include "Core/Reflection/Convert.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/ValueType.h"
#include "Support/TempFiles.h"

#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <locale>

namespace {

using namespace Vl::Core::Reflection;
using Vl::Core::Engine::Identifier;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;

std::string ToText(const boost::any& value)
{
    // any_cast throws bad_any_cast when Convert answers an empty any, so an unconvertible value
    // fails the caller loudly.
    return boost::any_cast<std::string>(Convert(value, GetTypeOf<std::string>()));
}

template <class T>
T FromText(const std::string& text)
{
    return boost::any_cast<T>(Convert(boost::any(text), GetTypeOf<T>()));
}

// Bitwise, so that -0 and 0 differ and every float must come back exactly.
bool SameFloats(const float* a, const float* b, int count)
{
    // A NaN would also compare equal to itself here, which == would not do.
    return std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(count)) == 0;
}

// One value: its text form (empty: not checked) and a check that text reads back to it.
struct RoundTrip {
    std::string name;
    boost::any value;
    std::string text;
    // Holds a closure, built by Case, that parses the text as the value's own type and compares it
    // with the captured value.
    std::function<bool(const std::string&)> readsBack;
};

template <class T>
RoundTrip Case(const std::string& name, const T& value, const std::string& text,
               std::function<bool(const T&, const T&)> equal = std::equal_to<T>())
{
    // value and equal are captured by copy, so each check outlives the Cases() vector that built
    // it.
    return {name, boost::any(value), text,
            [value, equal](const std::string& t) { return equal(FromText<T>(t), value); }};
}

template <class T>
RoundTrip FloatsCase(const std::string& name, const T& value, const std::string& text, int count)
{
    return Case<T>(name, value, text, [count](const T& a, const T& b) {
        // Compares count floats starting at the member x, so the check relies on the components
        // being stored one after another from x.
        return SameFloats(&a.x, &b.x, count);
    });
}

std::vector<RoundTrip> Cases()
{
    Matrix4x4<float> matrix;
    for (int i = 0; i < 16; ++i) {
        // Gives values such as -0.7, -0.6 … 0.8 in float arithmetic. Their shortest text is not
        // pinned, so the "matrix" case below only checks that it reads back.
        matrix.m[i] = 0.1f * static_cast<float>(i) - 0.7f;
    }
    const auto sameFloat = [](const float& a, const float& b) { return SameFloats(&a, &b, 1); };
    // The expected texts use up to nine significant digits, enough for any float to read back
    // exactly, e.g. 0.1f as "0.100000001". Trailing zeros are dropped, e.g. -0.5f as "-0.5". The
    // minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    return {
        Case<int>("int", -2147483647 - 1, "-2147483648"),
        Case<int>("int max", 2147483647, "2147483647"),
        Case<unsigned int>("unsigned", 4294967295u, "4294967295"),
        Case<bool>("true", true, "true"),
        Case<bool>("false", false, "false"),
        Case<float>("tenth", 0.1f, "0.100000001", sameFloat),
        Case<float>("half", -0.5f, "-0.5", sameFloat),
        Case<float>("negative zero", -0.0f, "-0", sameFloat),
        Case<float>("largest", FLT_MAX, "3.40282347e+38", sameFloat),
        Case<float>("smallest normal", FLT_MIN, "1.17549435e-38", sameFloat),
        Case<float>("denormal", 1.4e-45f, "1.40129846e-45", sameFloat),
        Case<float>("pi", 3.14159265f, "3.14159274", sameFloat),
        Case<std::string>("text", std::string(" a;b, c "), " a;b, c "),
        Case<Identifier>("identifier", Identifier("Camera 1"), "Camera 1"),
        FloatsCase("vector2", Vector2<float>(0.5f, -1.0f / 3.0f), "0.5;-0.333333343", 2),
        FloatsCase("vector3", Vector3<float>(1.0f, 2.5f, -3.0f), "1;2.5;-3", 3),
        FloatsCase("vector4", Vector4<float>(1e-7f, 0.0f, 1e7f, 0.2f),
                   "1.00000001e-07;0;10000000;0.200000003", 4),
        FloatsCase("quaternion", Quaternion<float>(0.0f, 0.707106781f, 0.0f, 0.707106781f),
                   "0;0.707106769;0;0.707106769", 4),
        Case<Matrix4x4<float>>("identity", Matrix4x4<float>(),
                               "1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;1",
                               [](const Matrix4x4<float>& a, const Matrix4x4<float>& b) {
                                   return SameFloats(a.m, b.m, 16);
                               }),
        Case<Matrix4x4<float>>("matrix", matrix, "",
                               [](const Matrix4x4<float>& a, const Matrix4x4<float>& b) {
                                   return SameFloats(a.m, b.m, 16);
                               }),
    };
}

void ExpectRoundTrips()
{
    for (const RoundTrip& c : Cases()) {
        const std::string text = ToText(c.value);
        // An empty expected text means only the read-back is checked.
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
        EXPECT_TRUE(c.readsBack(text)) << c.name << " from " << text;
    }
}

TEST(ConvertTest, ValuesRoundTripThroughTextExactly)
{
    ExpectRoundTrips();
}

TEST(ConvertTest, TextsReadWithBlanksSignsAndOtherBooleanForms)
{
    // Blanks around a number and around each ';'-separated part are skipped, a leading '+' is
    // accepted, and "TRUE" and "0" are read as booleans.
    EXPECT_EQ(FromText<int>(" 42\t"), 42);
    EXPECT_EQ(FromText<int>("+7"), 7);
    EXPECT_EQ(FromText<float>("1e3"), 1000.0f);
    EXPECT_EQ(FromText<bool>("TRUE"), true);
    EXPECT_EQ(FromText<bool>("0"), false);
    EXPECT_EQ(FromText<Vector3<float>>(" 1 ; 2;3 "), Vector3<float>(1, 2, 3));
}

TEST(ConvertTest, UnconvertibleTextsGiveAnEmptyValue)
{
    // Each text fails for one reason. It may be no number at all, a fraction for an int, or out of
    // the type's range ("2147483648", "4294967296", "-1" for unsigned, "1e50" for float). It may
    // use a comma as the decimal point, or have the wrong number or an empty one of the ';' parts:
    // a Vector3 needs 3, a Quaternion 4 and a Matrix4x4 16.
    const std::pair<std::string, const IType*> cases[] = {
        {"abc", &GetTypeOf<int>()},
        {"1.5", &GetTypeOf<int>()},
        {"", &GetTypeOf<int>()},
        {"2147483648", &GetTypeOf<int>()},
        {"4294967296", &GetTypeOf<unsigned int>()},
        {"-1", &GetTypeOf<unsigned int>()},
        {"yes", &GetTypeOf<bool>()},
        {"1,5", &GetTypeOf<float>()},
        {"1e50", &GetTypeOf<float>()},
        {"+-1", &GetTypeOf<float>()},
        {"1;2", &GetTypeOf<Vector3<float>>()},
        {"1;2;3;4", &GetTypeOf<Vector3<float>>()},
        {"1;;3", &GetTypeOf<Vector3<float>>()},
        {"1;2;3", &GetTypeOf<Quaternion<float>>()},
        {"1;2;3", &GetTypeOf<Matrix4x4<float>>()},
    };
    for (const auto& [text, type] : cases) {
        EXPECT_TRUE(Convert(boost::any(text), *type).empty()) << text << " to " << type->GetName();
    }
    EXPECT_THROW(FromText<int>("abc"), boost::bad_any_cast);
}

TEST(ConvertTest, SameTypeIsKeptAndUnknownPairsGiveAnEmptyValue)
{
    // A value already of the target type comes back unchanged.
    EXPECT_EQ(boost::any_cast<int>(Convert(boost::any(5), GetTypeOf<int>())), 5);
    EXPECT_TRUE(Convert(boost::any(5), GetTypeOf<float>()).empty());   // no int-to-float
    EXPECT_TRUE(Convert(boost::any(5), NullType()).empty());
    EXPECT_TRUE(Convert(boost::any(), GetTypeOf<std::string>()).empty());
    EXPECT_TRUE(Convert(boost::any(5L), GetTypeOf<std::string>()).empty()); // long: unregistered
}

struct Celsius {
    float degrees = 0.0f;
};

TEST(ConvertTest, RegisteredConversionsApplyUntilRemoved)
{
    // The Celsius descriptor is kept for the whole test, so that GetTypeOf<Celsius> can name the
    // target both during and after the registration.
    ValueType<Celsius> celsiusType;
    {
        // The conversion is registered only for this block; the destructor removes it, which the
        // check after the block relies on.
        ConversionRegistration registration(
            [](const boost::any& v) {
                return boost::any(Celsius{FromText<float>(boost::any_cast<std::string>(v))});
            },
            GetTypeOf<std::string>(), GetTypeOf<Celsius>());
        EXPECT_EQ(FromText<Celsius>("21.5").degrees, 21.5f);
    }
    EXPECT_TRUE(Convert(boost::any(std::string("21.5")), GetTypeOf<Celsius>()).empty());

    Vl::Core::Debug::LogCapture log;
    // A conversion from NullType is expected to produce exactly one log entry. The check after it
    // shows that the existing string-to-int conversion still works.
    RegisterConversion([](const boost::any& v) { return v; }, NullType(), GetTypeOf<int>());
    EXPECT_EQ(log.GetEntries().size(), 1u);
    EXPECT_TRUE(Convert(boost::any(std::string("1")), GetTypeOf<int>()).empty() == false);
}

// A global C++ locale whose decimal point is a comma.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ConvertTest, GlobalCppLocaleDoesNotChangeTexts)
{
    // The locale takes ownership of the new facet. global() returns the old locale, so it can be
    // put back at the end. EXPECT rather than ASSERT is used in between, so a failure still
    // reaches the restore.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct()));
    ExpectRoundTrips();
    EXPECT_EQ(ToText(boost::any(1234567.0f)), "1234567");
    EXPECT_EQ(FromText<float>("0.25"), 0.25f);
    std::locale::global(previous);
}

// Makes a locale whose decimal point is a comma the global C locale: an installed one, or else
// one built with localedef (from the locales package's sources) into a test folder, which the C
// library finds through LOCPATH. Answers its name, or null when neither works.
const char* SetCommaLocale()
{
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                  "nl_NL.UTF-8", "ru_RU.UTF-8"};
    for (const char* name : commaLocales) {
        // setlocale returns null when the named locale is not installed, so the next name is
        // tried.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            return name;
        }
    }
    const std::string folder = Vl::Tests::TempPath("locales");
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -c -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // Only a shell that cannot be started gives -1. Whether localedef built the locale is judged
    // by the setlocale call below.
    if (std::system(command.c_str()) == -1) {
        return nullptr;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    const char* made = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // LOCPATH only needs to be set while the locale is loaded; the loaded locale stays active
    // after the variable is removed.
    unsetenv("LOCPATH");
    return made != nullptr ? "de_DE.UTF-8" : nullptr;
}

TEST(ConvertTest, GlobalCLocaleWithCommaDoesNotChangeTexts)
{
    const char* chosen = SetCommaLocale();
    ASSERT_NE(chosen, nullptr) << "no locale with a decimal comma could be set or built: install "
                                  "the locales package (scripts/install-deps does)";
    // Confirms the C library now formats with a comma, so the round trips below actually run under
    // it.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
    ExpectRoundTrips();
    EXPECT_EQ(ToText(boost::any(2.5f)), "2.5");
    // Puts the C locale back so later tests format numbers normally.
    std::setlocale(LC_ALL, "C");
}

} // namespace
