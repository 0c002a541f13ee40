/*
 * Checks QueryInterfaceOf, which hands back a counted reference to an interface listed by the
 * object's type or a parent type. It answers null without throwing in four cases: an unlisted
 * interface, a null object, a type listing an interface the object does not derive from, and a
 * type whose QueryInterface throws.
 */
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/Type.h"
#include "Core/ReflectionFixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace Vl::Core::Reflection;
using namespace Vl::Tests::Reflection;

// A type that lists IShape for objects that are no IShape, or throws when asked.
class MisleadingType : public Type {
public:
    // Both variants list IShape by its converted name; the flag chooses between throwing and
    // deferring to Type, which faces an object that is no IShape.
    explicit MisleadingType(bool throws) : Type(throws ? "N2Tt7ThrowerE" : "N2Tt4LiarE"), mThrows(throws)
    {
        mInterfaceNames.push_back(GetTypeName<IShape>());
    }
    IUnknown* QueryInterface(const boost::any& object, const std::string& name) const override
    {
        if (mThrows) {
            throw std::runtime_error("broken type");
        }
        return Type::QueryInterface(object, name);
    }

private:
    bool mThrows;
};

class Misleading : public Object {
public:
    explicit Misleading(const IType& type) : mType(type) {}
    const IType& GetType() const override { return mType; }

private:
    // Holds a reference, so the MisleadingType must outlive the object, as the test's locals do.
    const IType& mType;
};

TEST(QueryInterfaceOfTest, AnswersListedInterfacesWithAReference)
{
    boost::intrusive_ptr<Dog> dog(new Dog());
    boost::intrusive_ptr<IShape> shape = QueryInterfaceOf<IShape>(dog.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetArea(), 12.5f);
    // The returned interface pointer adds a second reference to the dog's single count.
    EXPECT_EQ(dog->GetRefCount(), 2u);
    boost::intrusive_ptr<IObject> object(dog.get());
    EXPECT_NE(QueryInterfaceOf<IColored>(object), nullptr); // listed by the parent type
}

TEST(QueryInterfaceOfTest, AnswersNullWithoutThrowing)
{
    boost::intrusive_ptr<Animal> animal(new Animal());
    EXPECT_EQ(QueryInterfaceOf<IShape>(animal.get()), nullptr); // not listed
    EXPECT_EQ(QueryInterfaceOf<IShape>(static_cast<Dog*>(nullptr)), nullptr);

    MisleadingType liarType(false);
    boost::intrusive_ptr<Misleading> liar(new Misleading(liarType));
    EXPECT_EQ(QueryInterfaceOf<IShape>(liar.get()), nullptr); // listed but not derived

    MisleadingType throwerType(true);
    boost::intrusive_ptr<Misleading> thrower(new Misleading(throwerType));
    EXPECT_EQ(QueryInterfaceOf<IShape>(thrower.get()), nullptr);
}

} // namespace
