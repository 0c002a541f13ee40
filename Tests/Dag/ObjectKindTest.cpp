// What the walks learn of each class: the group test and the drawable cross-cast.

#include "Orrel/Dag/visitors/ObjectKind.h"

#include "Dag/SceneNodes.h"

#include <gtest/gtest.h>

using namespace DagTest;
using Vl::Orrel::Dag::Visitors::KindOf;
using Vl::Orrel::Dag::Visitors::ObjectKind;

namespace {

// A drawable whose scene-object part lies elsewhere in the object than in the test leaf.
class PaddedDrawable : public std::vector<int>, public TestDrawable {
public:
    PaddedDrawable() : std::vector<int>(3), TestDrawable("padded") {}
};

} // namespace

TEST(ObjectKindTest, AnswersAsTheCastsDoForEveryClassAndObject)
{
    // Two objects of each class: the second answer per class comes from what the first taught,
    // and must point into its own object.
    std::vector<boost::intrusive_ptr<ISceneGraphObject>> objects;
    for (int round = 0; round < 2; ++round) {
        objects.emplace_back(new TestGroup());
        objects.emplace_back(new TestTransformGroup(Translation(1.0f, 0.0f, 0.0f)));
        objects.emplace_back(new TestDrawable());
        objects.emplace_back(new TestCamera());
        objects.emplace_back(new PaddedDrawable());
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& object : objects) {
            const ObjectKind kind = KindOf(object.get());
            EXPECT_EQ(kind.drawable, dynamic_cast<IDrawable*>(object.get()));
            EXPECT_EQ(kind.group, dynamic_cast<IGroup*>(object.get()) != nullptr);
        }
    }
    const ObjectKind none = KindOf(nullptr);
    EXPECT_EQ(none.drawable, nullptr);
    EXPECT_FALSE(none.group);
}
