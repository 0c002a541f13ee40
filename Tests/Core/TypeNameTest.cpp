/*
 * Checks ConvertCppTypename, which writes raw typeid names and already readable names in one
 * spelling. Class and struct keywords are dropped and const is placed after its type. Pointer and
 * reference signs are attached, template arguments are separated by ", " and closed with ">>", and
 * std::__cxx11 is removed. A last test checks that GetTypeName agrees with converting typeid's
 * name for the same type.
 */
#include "Core/Reflection/TypeName.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/ReflectionFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Vl::Core::Reflection::ConvertCppTypename;
using Vl::Core::Reflection::GetTypeName;

struct NameCase {
    std::string raw;
    std::string expected;
};

TEST(ConvertCppTypenameTest, WritesOneFixedFormFromRawNames)
{
    const std::string stringName =
        "std::basic_string<char, std::char_traits<char>, std::allocator<char>>";
    // Raw typeid names differ between compilers, so most cases start from typeid rather than fixed
    // strings.
    const NameCase cases[] = {
        {typeid(int).name(), "int"},
        {typeid(unsigned int).name(), "unsigned int"},
        {typeid(const char*).name(), "char const*"},
        {typeid(std::string).name(), stringName},
        {typeid(std::vector<std::vector<int>>).name(),
         "std::vector<std::vector<int, std::allocator<int>>, "
         "std::allocator<std::vector<int, std::allocator<int>>>>"},
        {typeid(Vl::Core::Math::Vector3<float>).name(), "Vl::Core::Math::Vector3<float>"},
        {typeid(Vl::Tests::Reflection::Dog).name(), Vl::Tests::Reflection::DogName},
        {typeid(Vl::Tests::Reflection::Dog::Mode).name(), "Vl::Tests::Reflection::Dog::Mode"},
        {typeid(int (*)(float&)).name(), "int(*)(float&)"},
        // Names that are not mangled are normalised as they stand.
        {"class Vl::Foo", "Vl::Foo"},
        {"struct A<class B *,int const &>", "A<B*, int const&>"},
        {"std::__cxx11::list<int, std::allocator<int> >", "std::list<int, std::allocator<int>>"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(ConvertCppTypename(c.raw), c.expected) << "raw name: " << c.raw;
    }
}

TEST(ConvertCppTypenameTest, KeywordsInsideNamesAreKept)
{
    // Keywords are removed only as whole words; "Subclass", "Myenum" and "struct_holder" merely
    // contain them.
    EXPECT_EQ(ConvertCppTypename("Subclass Myenum"), "Subclass Myenum");
    EXPECT_EQ(ConvertCppTypename("Ns::struct_holder"), "Ns::struct_holder");
}

TEST(ConvertCppTypenameTest, GetTypeNameAgreesWithConversionOfTheRawName)
{
    using Map = std::map<std::string, Vl::Core::Math::Vector3<float>*>;
    EXPECT_EQ(GetTypeName<Map>(), ConvertCppTypename(typeid(Map).name()));
    // Repeated calls give the same name.
    EXPECT_EQ(GetTypeName<Map>(), GetTypeName<Map>());
}

} // namespace
