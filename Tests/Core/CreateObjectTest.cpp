/*
 * Tests CreateObject, which looks up a type by name, creates an instance and answers it in an
 * intrusive_ptr. Lookup failures throw Exception texts, which ThrownText collects. A type whose
 * create operation answers a non-object lets the any_cast's bad_any_cast escape.
 */
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/Type.h"
#include "Core/ReflectionFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Vl::Core::Reflection;
using namespace Vl::Tests::Reflection;

// A type whose create operation answers something that is not an object.
class NumberMakingType : public Type {
public:
    // The object registers under the name given here only while it lives, so the test below
    // creates it first.
    NumberMakingType() : Type("N2Tt11NumberMakerE") {}
    boost::any CreateInstance() const override { return boost::any(5); }
};

std::string ThrownText(const std::string& name)
{
    // Only the library's Exception is caught here; a bad_any_cast passes straight through to the
    // caller.
    try {
        CreateObject(name);
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(CreateObjectTest, CreatesRegisteredClassHoldingOneReference)
{
    boost::intrusive_ptr<IObject> object = CreateObject(DogName);
    ASSERT_NE(object, nullptr);
    // The returned pointer holds the only reference.
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_EQ(object->GetType().GetName(), DogName);
}

TEST(CreateObjectTest, FailuresThrowTheirTexts)
{
    EXPECT_EQ(ThrownText("Vl::Nowhere"),
              "Unable to create object because no type descriptor was found:  Vl::Nowhere");
    // The message always has two spaces before the name, so an empty name leaves it ending in two
    // spaces.
    EXPECT_EQ(ThrownText(""), "Unable to create object because no type descriptor was found:  ");
    EXPECT_EQ(ThrownText(GhostName),
              "Unable to create object of type: Vl::Tests::Reflection::Ghost");
    NumberMakingType numbers;
    // The type is found, but its instance is an int, so the cast to an object throws bad_any_cast
    // instead of Exception.
    EXPECT_THROW(CreateObject("Tt::NumberMaker"), boost::bad_any_cast);
}

} // namespace
