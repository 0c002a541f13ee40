/*
 * Checks Factory<Product>. Register<T>() files a creator under T's reflected name and
 * Register<T>(name) under the given name. Create builds an object from the first creator whose
 * name matches, or returns nullptr.
 */
#include "Core/Reflection/Factory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Vl::Core::Reflection::Factory;
using Vl::Core::Reflection::GetTypeName;

struct Product {
    virtual ~Product() = default;
    virtual int Id() const = 0;
};
struct First : Product {
    int Id() const override { return 1; }
};
struct Second : Product {
    int Id() const override { return 2; }
};

TEST(FactoryTest, CreatesByReflectionNameOrGivenName)
{
    Factory<Product> factory;
    factory.Register<First>();
    factory.Register<Second>("Two");
    // The test hands each created pointer to unique_ptr so that it is deleted.
    std::unique_ptr<Product> first(factory.Create(GetTypeName<First>()));
    std::unique_ptr<Product> second(factory.Create("Two"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(second->Id(), 2);
    // Second was registered only as "Two", so its reflected name finds nothing, and the empty name
    // finds nothing either.
    EXPECT_EQ(factory.Create(GetTypeName<Second>()), nullptr);
    EXPECT_EQ(factory.Create(""), nullptr);
}

TEST(FactoryTest, FirstRegistrationOfANameWins)
{
    Factory<Product> factory;
    factory.Register<First>("Shared");
    factory.Register<Second>("Shared");
    factory.Register<First>("Shared");
    // All three duplicate registrations are kept, yet Create uses the earliest one, First.
    EXPECT_EQ(factory.GetCreators().size(), 3u);
    std::unique_ptr<Product> made(factory.Create("Shared"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Id(), 1);
}

} // namespace
