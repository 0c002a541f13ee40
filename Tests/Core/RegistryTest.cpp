/*
 * Checks the type registry: lookup by converted name, listing in registration order, removal when
 * a type object is destroyed, duplicate names, and parents resolved by name on each request. It
 * also covers interface support inherited through parents, stopping on parent cycles,
 * QueryInterface on held values, the null type's inert behaviour and GetTypesImplementing. Most
 * tests build Type objects on the stack, so they are registered for the test's scope and leave
 * when it ends.
 */
#include "Core/Reflection/Registry.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/Type.h"
#include "Core/Reflection/TypesImplementing.h"
#include "Core/ReflectionFixture.h"

#include <algorithm>
#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Vl::Core::Reflection;
using namespace Vl::Tests::Reflection;

// A type listing interfaces by name, for registry tests that need no class behind them.
class ListingType : public Type {
public:
    // Writes the protected interface list directly, so a type can list interfaces by name with no
    // class implementing them.
    ListingType(const std::string& raw, const std::string& parent,
                std::vector<std::string> interfaces)
        : Type(raw, parent)
    {
        mInterfaceNames = std::move(interfaces);
    }
};

std::vector<std::string> Names(const std::vector<const IType*>& types)
{
    std::vector<std::string> names;
    for (const IType* type : types) {
        names.push_back(type->GetName());
    }
    return names;
}

// Answers -1 for an absent name, so the order comparisons below fail as values instead of
// throwing.
long IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<long>(at - names.begin());
}

TEST(RegistryTest, UnknownNamesAnswerTheNullType)
{
    // An empty string, the null type's own name, a namespace never registered and an unmangled
    // string all resolve to the null type, which is itself never listed.
    for (const char* name : {"", "Null", "Vl::Nowhere", "9Unmangled"}) {
        EXPECT_TRUE(GetType(name).Equals(NullType())) << name;
    }
    EXPECT_EQ(IndexOf(Names(GetTypes()), "Null"), -1);
}

TEST(RegistryTest, TypesListInRegistrationOrderAndLeaveWhenDestroyed)
{
    auto first = std::make_unique<Type>("N2Tt5FirstE");
    auto second = std::make_unique<Type>("N2Tt6SecondE");
    std::vector<std::string> names = Names(GetTypes());
    ASSERT_GE(IndexOf(names, "Tt::First"), 0);
    // Registration order is kept: the type created second is listed right after the first.
    EXPECT_EQ(IndexOf(names, "Tt::Second"), IndexOf(names, "Tt::First") + 1);
    EXPECT_EQ(&GetType("Tt::Second"), second.get());
    // The fixture types were registered at load, before the tests ran.
    EXPECT_LT(IndexOf(names, AnimalName), IndexOf(names, "Tt::First"));

    // Destroying a type object removes it from both the listing and the lookup, while other types
    // stay.
    first.reset();
    names = Names(GetTypes());
    EXPECT_EQ(IndexOf(names, "Tt::First"), -1);
    EXPECT_TRUE(GetType("Tt::First").Equals(NullType()));
    EXPECT_GE(IndexOf(names, "Tt::Second"), 0);
}

TEST(RegistryTest, FirstOfTwoTypesWithOneNameAnswersUntilItLeaves)
{
    Vl::Core::Debug::LogCapture log;
    auto first = std::make_unique<Type>("N2Tt4TwinE");
    // Same raw name as first: the registry keeps answering with first, lists the name once and
    // logs a code-1 warning.
    Type second("N2Tt4TwinE");
    EXPECT_EQ(&GetType("Tt::Twin"), first.get());
    const std::vector<std::string> names = Names(GetTypes());
    EXPECT_EQ(std::count(names.begin(), names.end(), "Tt::Twin"), 1);
    EXPECT_TRUE(log.Contains(1, "Warning: Core: type Tt::Twin registered twice; the first "
                                "registration answers"));
    // Once the first leaves, lookups answer with the second.
    first.reset();
    EXPECT_EQ(&GetType("Tt::Twin"), &second);
}

TEST(RegistryTest, ParentIsFoundByNameWhenAsked)
{
    // The parent is named by raw name and looked up on each GetParent call, so it may register
    // after the child and can leave again.
    Type child("N2Tt5ChildE", "N2Tt6ParentE");
    EXPECT_TRUE(child.GetParent().Equals(NullType())); // not registered yet
    {
        Type parent("N2Tt6ParentE");
        EXPECT_EQ(&child.GetParent(), &parent);
    }
    EXPECT_TRUE(child.GetParent().Equals(NullType())); // unloaded again
    EXPECT_EQ(GetTypeOf<Dog>().GetParent().GetName(), AnimalName);
    EXPECT_TRUE(GetTypeOf<Animal>().GetParent().Equals(NullType()));
}

TEST(RegistryTest, InterfacesListedByParentsAreSupported)
{
    // Interfaces listed by Base reach Leaf through Middle; support passes down to children, never
    // up to parents.
    ListingType base("N2Tt4BaseE", "", {"IOne"});
    ListingType middle("N2Tt6MiddleE", "N2Tt4BaseE", {"ITwo"});
    ListingType leaf("N2Tt4LeafE", "N2Tt6MiddleE", {});
    EXPECT_TRUE(leaf.SupportsInterface("IOne"));
    EXPECT_TRUE(leaf.SupportsInterface("ITwo"));
    EXPECT_FALSE(leaf.SupportsInterface("IThree"));
    EXPECT_FALSE(base.SupportsInterface("ITwo"));
}

TEST(RegistryTest, ParentCycleEndsTheSearch)
{
    // A and B name each other and Self names itself; the search must stop instead of looping, and
    // a self-named parent resolves to the null type.
    ListingType a("N2Tt1AE", "N2Tt1BE", {});
    ListingType b("N2Tt1BE", "N2Tt1AE", {});
    ListingType self("N2Tt4SelfE", "N2Tt4SelfE", {});
    EXPECT_FALSE(a.SupportsInterface("IAny"));
    EXPECT_TRUE(self.GetParent().Equals(NullType()));
}

TEST(RegistryTest, QueryInterfaceAnswersTheObjectOnlyForListedNames)
{
    boost::intrusive_ptr<Dog> dog(new Dog());
    IObject* object = dog.get();
    // The object must be held as an IObject pointer; an int or an empty any yields null.
    const boost::any held(object);
    const IType& type = dog->GetType();
    IUnknown* shape = type.QueryInterface(held, GetTypeName<IShape>());
    ASSERT_NE(shape, nullptr);
    // The result is the same dog seen through its IShape base, not a separate object.
    EXPECT_EQ(dynamic_cast<IShape*>(shape), static_cast<IShape*>(dog.get()));
    EXPECT_NE(type.QueryInterface(held, GetTypeName<IColored>()), nullptr); // listed by parent
    EXPECT_EQ(type.QueryInterface(held, "Vl::Nothing"), nullptr);
    // Not an object: answered with null, not thrown.
    EXPECT_EQ(type.QueryInterface(boost::any(42), GetTypeName<IShape>()), nullptr);
    EXPECT_EQ(type.QueryInterface(boost::any(), GetTypeName<IShape>()), nullptr);
}

TEST(RegistryTest, NullTypeEndsEveryChainAndDoesNothing)
{
    const IType& null = NullType();
    EXPECT_EQ(null.GetName(), "Null");
    // The null type is its own parent, which is where every parent chain ends.
    EXPECT_EQ(&null.GetParent(), &null);
    EXPECT_FALSE(null.SupportsInterface(GetTypeName<IShape>()));
    EXPECT_TRUE(null.CreateInstance().empty());
    EXPECT_TRUE(null.GetProperties().empty());
    boost::intrusive_ptr<Dog> dog(new Dog());
    const boost::any held(static_cast<IObject*>(dog.get()));
    EXPECT_TRUE(null.GetProperty(held, "Age").empty());
    // Setting through the null type neither throws nor touches the object, even with a value of
    // the wrong type.
    EXPECT_NO_THROW(null.SetProperty(held, "Age", boost::any(std::string("x"))));
    EXPECT_EQ(dog->mAge, 3);
}

TEST(RegistryTest, TypesImplementingListsOfferingTypesInRegistryOrder)
{
    EXPECT_EQ(Names(GetTypesImplementing<IShape>()), std::vector<std::string>{DogName});
    EXPECT_EQ(Names(GetTypesImplementing<IColored>()),
              (std::vector<std::string>{AnimalName, DogName}));
    // A type whose parent is Dog inherits IShape and is listed after Dog, following registration
    // order.
    ListingType later("N2Tt5LaterE", DogName, {});
    EXPECT_EQ(Names(GetTypesImplementing<IShape>()),
              (std::vector<std::string>{DogName, "Tt::Later"}));
}

} // namespace
