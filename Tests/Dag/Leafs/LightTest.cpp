// The light leaf: its pose, its place in the sorter and the nearest-light query.

#include "Orrel/Dag/Leafs/Light.h"

#include "Dag/Leafs/LeafActors.h"
#include "Dag/RenderWalk.h"

#include "Orrel/Dag/Leafs/PoseMath.h"

#include <gtest/gtest.h>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Light;

namespace {

boost::intrusive_ptr<Light> LightAt(const Vector3<float>& position)
{
    boost::intrusive_ptr<Light> light = Make<Light>({{"Position", boost::any(position)}});
    light->SetPosition(position);
    return light;
}

void Enter(Light& light, Sorter& sorter)
{
    boost::intrusive_ptr<ICamera> camera;
    boost::intrusive_ptr<Sorter> held(&sorter);
    light.AddToSorter(camera, held, Translation(0.0f, 0.0f, 0.0f));
}

} // namespace

TEST(LightTest, TakesThePoseItIsCulledWithAndKeepsItsOwnAsARoot)
{
    boost::intrusive_ptr<Light> light = LightAt({1.0f, 2.0f, 3.0f});
    const Matrix4x4<float> world = Translation(5.0f, 6.0f, 7.0f);
    light->Cull(Frustum<float>(), world);
    EXPECT_TRUE(light->IsVisible());
    EXPECT_EQ(light->GetPosition(), Vector3<float>(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(light->GetTransform(), world);

    // A root light is not culled (it has no bounds), so the walk leaves its pose alone and enters
    // it into the sorter.
    boost::intrusive_ptr<Light> root = LightAt({1.0f, 2.0f, 3.0f});
    RenderWalk walk(new Sorter());
    walk.AddRenderFunctions();
    walk.Walk(root);
    EXPECT_EQ(root->GetPosition(), Vector3<float>(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(walk.sorter->GetEntries().size(), 1u);
}

TEST(LightTest, NearestActiveLightIsFoundAndADeactivatedOneNever)
{
    boost::intrusive_ptr<Sorter> sorter(new Sorter()); // lights recognised by their class
    boost::intrusive_ptr<Light> nearest = LightAt({0.0f, 0.0f, 2.0f});
    boost::intrusive_ptr<Light> far = LightAt({0.0f, 0.0f, 50.0f});
    boost::intrusive_ptr<Light> off = LightAt({0.0f, 0.0f, 1.0f});
    off->Activate(false);
    for (Light* light : {far.get(), nearest.get(), off.get()}) {
        Enter(*light, *sorter);
    }
    EXPECT_EQ(sorter->GetEntries().size(), 2u) << "the deactivated light stays out";

    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", Vector3<float>(0.0f, 0.0f, 0.0f)));
    const auto one = sorter->GetNearestLights(mesh, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].get(), static_cast<IDrawable*>(nearest.get()));
    const auto all = sorter->GetNearestLights(mesh, 3);
    EXPECT_EQ(all.size(), 2u);
}

TEST(LightTest, VerticalDirectionsGiveAProperRotationNotNaN)
{
    for (const Vector3<float>& down : {Vector3<float>(0.0f, -1.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f),
                                       Vector3<float>(0.0f, -5.0f, 0.0f)}) {
        boost::intrusive_ptr<Light> light = LightAt({1.0f, 10.0f, 0.0f});
        light->SetDirection(down);
        const Matrix4x4<float>& m = light->GetTransform();
        ASSERT_TRUE(AllFinite(m)) << "direction y " << down.y;
        Vector3<float> unit = down;
        unit.Normalize();
        EXPECT_TRUE(VectorNear(light->GetDirection(), unit, 1e-6f));
        EXPECT_TRUE(VectorNear(TranslationOf(m), {1.0f, 10.0f, 0.0f}, 1e-5f));
        // The rotation rows stay orthonormal.
        const Vector3<float> x(m(0, 0), m(0, 1), m(0, 2));
        const Vector3<float> y(m(1, 0), m(1, 1), m(1, 2));
        EXPECT_NEAR(x.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(y.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(x.Dot(unit), 0.0f, 1e-6f);
        EXPECT_NEAR(y.Dot(x), 0.0f, 1e-6f);
        const Quaternion<float>& q = light->GetRotation();
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
    }
}

TEST(LightTest, PoseKeysAndOperations)
{
    // The constructor applies the default direction: the identity pose.
    boost::intrusive_ptr<Light> light(new Light());
    EXPECT_EQ(light->GetTransform(), Matrix4x4<float>());
    EXPECT_EQ(light->GetColor(), Vl::Core::Math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f));

    // "Position" writes the position only; the transform follows at the next pose operation.
    SetProperties(*light, {{"Position", boost::any(Vector3<float>(4.0f, 0.0f, 0.0f))}});
    EXPECT_EQ(light->GetTransform(), Matrix4x4<float>());
    // "Direction" is applied at once.
    SetProperties(*light, {{"Direction", boost::any(Vector3<float>(1.0f, 0.0f, 0.0f))}});
    EXPECT_TRUE(VectorNear(Vl::Orrel::Dag::Leafs::RowOf(light->GetTransform(), 2), {1.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(VectorNear(TranslationOf(light->GetTransform()), {4.0f, 0.0f, 0.0f}, 1e-6f));

    // A rotation puts the light at the origin.
    Quaternion<float> quarter;
    quarter.FromAxisAngle(1.5707964f, Vector3<float>(0.0f, 1.0f, 0.0f));
    light->SetRotation(quarter);
    EXPECT_EQ(light->GetPosition(), Vector3<float>(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(VectorNear(light->GetDirection(), {1.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(light->IsAuxiliary());
    EXPECT_TRUE(light->GetVertices().empty());
}

namespace {

// A light of a plug-in, derived from the light leaf.
class DerivedLight : public Light {
};

} // namespace

// A class derived from the light leaf gives light like the leaf itself: the sorter finds it as
// the nearest light, as the light generator takes it.
TEST(LightTest, DerivedLightIsALightToTheSorter)
{
    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<Light> derived(new DerivedLight());
    derived->SetPosition({0.0f, 0.0f, 2.0f});
    Enter(*derived, *sorter);
    EXPECT_TRUE(Sorter::IsLightLeaf(*derived));

    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", Vector3<float>(0.0f, 0.0f, 0.0f)));
    const auto nearest = sorter->GetNearestLights(mesh, 1);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(nearest[0].get(), static_cast<IDrawable*>(derived.get()));
}

// A zero direction, by key or by operation, looks along +z as the transform does: the direction
// the shaders read and the transform agree.
TEST(LightTest, ZeroDirectionLooksAlongZAndSaysSo)
{
    const Vector3<float> zero(0.0f, 0.0f, 0.0f);
    boost::intrusive_ptr<Light> keyed = Make<Light>({{"Position", boost::any(Vector3<float>(1.0f, 2.0f, 3.0f))},
                                                     {"Direction", boost::any(zero)}});
    boost::intrusive_ptr<Light> turned = LightAt({1.0f, 2.0f, 3.0f});
    turned->SetDirection({1.0f, 0.0f, 0.0f});
    turned->SetDirection(zero);
    for (Light* light : {keyed.get(), turned.get()}) {
        EXPECT_EQ(light->GetDirection(), Vector3<float>(0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(VectorNear(Vl::Orrel::Dag::Leafs::RowOf(light->GetTransform(), 2),
                               light->GetDirection(), 1e-6f));
        EXPECT_TRUE(VectorNear(TranslationOf(light->GetTransform()), {1.0f, 2.0f, 3.0f}, 1e-6f));
    }
}
