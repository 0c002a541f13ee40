/*
 * Checks the reflection descriptor of the fixture's Dog class: that it lists its own property keys
 * in order, and that it reads and writes them through a boost::any holding an IObject*. Keys
 * declared on the parent Animal type are reached through the Dog descriptor, the "Null" key reads
 * as 0 and ignores writes, and unknown keys read as an empty any. Writes need the value's exact
 * type and leave the member unchanged when they throw. The last tests check that the held object
 * must be an IObject* of the class, and that only a concrete class creates an instance.
 */
#include "Core/Reflection/ClassType.h"
#include "Core/ReflectionFixture.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

namespace {

using namespace Vl::Core::Reflection;
using namespace Vl::Tests::Reflection;

class ClassTypeTest : public ::testing::Test {
protected:
    // Owns the reference that keeps the Dog alive. mHeld only stores the raw pointer, so it must
    // not outlive mDog.
    boost::intrusive_ptr<Dog> mDog{new Dog()};
    // Stored as IObject*, not Dog*, because the descriptor casts the any to IObject*; the last
    // test shows that a Dog* fails.
    boost::any mHeld{static_cast<IObject*>(mDog.get())};
    const IType& mType = GetTypeOf<Dog>();
};

TEST_F(ClassTypeTest, ListsOwnPropertiesInOrder)
{
    EXPECT_EQ(mType.GetName(), DogName);
    // Only the Dog's own keys are listed, in declaration order; the parent's "Color" appears only
    // in Animal's list.
    EXPECT_EQ(mType.GetProperties(), (std::vector<std::string>{"Age", "Weight", "Mode"}));
    EXPECT_EQ(GetTypeOf<Animal>().GetProperties(), std::vector<std::string>{"Color"});
}

TEST_F(ClassTypeTest, ReadsOwnParentAndNullKeys)
{
    EXPECT_EQ(boost::any_cast<int>(mType.GetProperty(mHeld, "Age")), 3);
    EXPECT_EQ(boost::any_cast<float>(mType.GetProperty(mHeld, "Weight")), 12.5f);
    EXPECT_EQ(boost::any_cast<std::string>(mType.GetProperty(mHeld, "Mode")), "Sit");
    EXPECT_EQ(boost::any_cast<std::string>(mType.GetProperty(mHeld, "Color")), "brown");
    EXPECT_EQ(boost::any_cast<int>(mType.GetProperty(mHeld, "Null")), 0);
    EXPECT_TRUE(mType.GetProperty(mHeld, "Unknown").empty());
}

TEST_F(ClassTypeTest, WritesOwnParentAndIgnoresNullAndUnknownKeys)
{
    mType.SetProperty(mHeld, "Age", boost::any(7));
    mType.SetProperty(mHeld, "Weight", boost::any(2.25f));
    mType.SetProperty(mHeld, "Mode", boost::any(std::string("Run")));
    mType.SetProperty(mHeld, "Color", boost::any(std::string("black")));
    mType.SetProperty(mHeld, "Null", boost::any(std::string("anything")));
    mType.SetProperty(mHeld, "Unknown", boost::any(99));
    EXPECT_EQ(mDog->mAge, 7);
    EXPECT_EQ(mDog->mWeight, 2.25f);
    EXPECT_EQ(mDog->mMode, Dog::Mode::Run);
    EXPECT_EQ(mDog->mColor, "black");
}

TEST_F(ClassTypeTest, WrongValueTypeThrowsAndLeavesMember)
{
    // Each value's held type differs from the member's type, so any_cast throws and no numeric or
    // string conversion is tried. For example, 7u is unsigned, and an int member rejects it.
    const std::pair<const char*, boost::any> cases[] = {
        {"Age", boost::any(7.0f)},          // float for int
        {"Age", boost::any(7u)},            // unsigned for int
        {"Weight", boost::any(2.0)},        // double for float
        {"Mode", boost::any("Run")},        // const char* for std::string
        {"Color", boost::any(1)},           // through the parent type
        {"Age", boost::any()},              // nothing
    };
    for (const auto& [key, value] : cases) {
        EXPECT_THROW(mType.SetProperty(mHeld, key, value), boost::bad_any_cast) << key;
    }
    // The fixture values 3, 12.5, Sit and brown prove that a throwing write changes nothing.
    EXPECT_EQ(mDog->mAge, 3);
    EXPECT_EQ(mDog->mWeight, 12.5f);
    EXPECT_EQ(mDog->mMode, Dog::Mode::Sit);
    EXPECT_EQ(mDog->mColor, "brown");
}

TEST_F(ClassTypeTest, ObjectMustBeHeldAsIObjectOfTheClass)
{
    // The Dog* is held as Dog*, not IObject*, so the descriptor's cast fails before any key is
    // looked at.
    EXPECT_THROW(mType.GetProperty(boost::any(mDog.get()), "Age"), boost::bad_any_cast);
    EXPECT_THROW(mType.SetProperty(boost::any(42), "Age", boost::any(1)), boost::bad_any_cast);

    boost::intrusive_ptr<Animal> animal(new Animal());
    const boost::any other(static_cast<IObject*>(animal.get()));
    try {
        // The Animal passes the IObject* cast but not the check for the Dog class, so the
        // descriptor's own Exception is thrown instead of bad_any_cast.
        mType.SetProperty(other, "Age", boost::any(1));
        FAIL() << "an Animal was written as a Dog";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Property \"Age\" of type Vl::Tests::Reflection::Dog asked of an "
                               "object that is not of that type");
    }
    // Keys of the parent still work on it.
    mType.SetProperty(other, "Color", boost::any(std::string("grey")));
    EXPECT_EQ(animal->mColor, "grey");
}

TEST_F(ClassTypeTest, CreatesInstancesOnlyOfConcreteClasses)
{
    const boost::any made = mType.CreateInstance();
    IObject* object = boost::any_cast<IObject*>(made);
    ASSERT_NE(dynamic_cast<Dog*>(object), nullptr);
    // intrusive_ptr's constructor adds a reference, so a count of 1 afterwards means
    // CreateInstance handed the object back holding none.
    boost::intrusive_ptr<IObject> hold(object);
    EXPECT_EQ(object->GetRefCount(), 1u); // the caller took the only reference
    // Ghost cannot be instantiated, so its descriptor answers a null IObject* rather than an empty
    // any.
    EXPECT_EQ(boost::any_cast<IObject*>(GetTypeOf<Ghost>().CreateInstance()), nullptr);
}

} // namespace
