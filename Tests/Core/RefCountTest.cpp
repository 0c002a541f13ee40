/*
 * Checks RefCount through boost::intrusive_ptr. A new object starts at zero and the last release
 * destroys it. Copying or assigning never carries over another object's count, and a release at
 * zero leaves the object alone. All interface pointers of one object share one count.
 */
#include "Core/Reflection/RefCount.h"
#include "Core/ReflectionFixture.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

namespace {

using Vl::Core::Reflection::RefCount;
using Vl::Tests::Reflection::Dog;
using Vl::Tests::Reflection::IColored;
using Vl::Tests::Reflection::IShape;

class Tracked : public RefCount {
public:
    // The flag lives in the test's frame, so the destructor's write can still be read after the
    // object is gone.
    explicit Tracked(bool* destroyed) : mDestroyed(destroyed) {}
    ~Tracked() override { *mDestroyed = true; }

private:
    bool* mDestroyed;
};

TEST(RefCountTest, LastReleaseDestroysAndNotBefore)
{
    bool destroyed = false;
    Tracked* object = new Tracked(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 0u);
    {
        boost::intrusive_ptr<Tracked> first(object);
        boost::intrusive_ptr<Tracked> second = first;
        EXPECT_EQ(object->GetRefCount(), 2u);
        first.reset();
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(object->GetRefCount(), 1u);
    }
    EXPECT_TRUE(destroyed);
}

TEST(RefCountTest, CopyStartsAtZeroAndAssignmentKeepsOwnCount)
{
    bool destroyed = false;
    boost::intrusive_ptr<Tracked> a(new Tracked(&destroyed));
    boost::intrusive_ptr<Tracked> alsoA = a;
    // Copy-constructed from an object held twice, yet starting from zero.
    Tracked* copy = new Tracked(*a);
    EXPECT_EQ(copy->GetRefCount(), 0u);
    boost::intrusive_ptr<Tracked> b(copy);
    *b = *a; // values only: each keeps its own count
    EXPECT_EQ(b->GetRefCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), 2u);
}

TEST(RefCountTest, ReleaseOfAnUnheldObjectDoesNotDeleteIt)
{
    bool destroyed = false;
    Tracked object(&destroyed); // on the stack: deleting it would be a fault
    EXPECT_EQ(object.Release(), 0u);
    EXPECT_FALSE(destroyed);
}

TEST(RefCountTest, InterfacesOfOneObjectShareOneCount)
{
    boost::intrusive_ptr<Dog> dog(new Dog());
    boost::intrusive_ptr<IShape> shape(dog.get());
    boost::intrusive_ptr<IColored> colored(dog.get());
    EXPECT_EQ(dog->GetRefCount(), 3u);
    dog.reset();
    shape.reset();
    // Two of the three references were dropped; the object stays alive through its IColored
    // pointer alone.
    EXPECT_EQ(colored->GetRefCount(), 1u);
    EXPECT_EQ(colored->GetColor(), "brown");
}

} // namespace
