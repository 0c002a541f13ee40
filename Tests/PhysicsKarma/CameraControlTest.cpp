// The camera collision control: which view direction it lets a following camera use.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/CameraControl.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/INode.h"
#include "Orrel/Dag/ISceneVisitor.h"
#include "Orrel/Dag/IUniverse.h"

namespace PhysicsTest {
namespace {

// A camera whose direction, look-at point, distance and target the test sets.
class FakeCamera : public ShapeDrawable, public ICamera {
public:
    const Vl::Core::Math::Frustum<float>& GetFrustumPlanes() override { return frustum; }
    const Matrix4x4<float>& GetProjection() override { return transform; }
    const Matrix4x4<float>& GetProjectionInfinite() override { return transform; }
    void SetViewportSize(int, int) override {}
    void Update() override {}
    using Actor::Update;
    void SetDistance(float d) override { distance = d; }
    float GetDistance() override { return distance; }
    const Vector3<float>& GetLookAt() override { return lookAt; }
    boost::intrusive_ptr<IDrawable>& GetTarget() override { return target; }
    void OnRotateY(const Identifier&, boost::any&) override {}
    void OnRotateX(const Identifier&, boost::any&) override {}
    void OnSetDistance(const Identifier&, boost::any&) override {}
    void OnAddDistance(const Identifier&, boost::any&) override {}

    Vl::Core::Math::Frustum<float> frustum;
    float distance = 10.0f;
    Vector3<float> lookAt;
    boost::intrusive_ptr<IDrawable> target;
};

// A scene universe whose ray query answers the points the test gives it.
class FakeScene : public Vl::Core::Engine::Actor, public Vl::Orrel::Dag::IUniverse {
public:
    VL_TYPE_DECLARATION(FakeScene)
    const Vl::Core::Reflection::IType& GetType() const override;

    void AddRoot(boost::intrusive_ptr<INode>&) override {}
    int GetRootCount() override { return 0; }
    boost::intrusive_ptr<INode>& GetRoot(int) override { return root; }
    void SetRoot(boost::intrusive_ptr<INode>&, int) override {}
    void RemoveRoot(int) override {}
    void Visit(boost::intrusive_ptr<ISceneVisitor>&) override {}
    void AddCamera(boost::intrusive_ptr<ICamera>&) override {}
    void RenderPass(boost::intrusive_ptr<ICamera>&, int) override {}
    int GetCurrentPass() override { return 0; }
    int GetPassCount() override { return 1; }
    void SetPassCount(int) override {}
    void ClearPassLists() override {}
    void ClearPassList(int) override {}
    void SetPassList(int, const std::set<std::string>&) override {}
    const std::vector<Vector3<float>>& RayQuery(const Vector3<float>&,
                                                const Vector3<float>&) override
    {
        return hits;
    }

    boost::intrusive_ptr<INode> root;
    std::vector<Vector3<float>> hits;
};

class FakeScene::FakeSceneType
    : public Vl::Core::Reflection::ClassType<FakeScene, Vl::Core::Engine::Actor> {
public:
    FakeSceneType() { AddInterface<Vl::Orrel::Dag::IUniverse>(); }
};

FakeScene::FakeSceneType FakeScene::sFakeSceneType;

const Vl::Core::Reflection::IType& FakeScene::GetType() const
{
    return sFakeSceneType;
}

// The camera at engine (0, 0, 0) looks along +z at its target, the hero at z 10.
class CameraControlTest : public PhysicsFixture {
protected:
    CameraControlTest()
    {
        scene = MakeActor<FakeScene>("Scene", {});
        hero = Drawable("Hero", Box<float>(-1, -1, -1, 1, 1, 1), 0.0f, 0.0f, 10.0f);
        MakeBody("HeroBody", "Hero", {{"Static", true}, {"GeometryType", std::string("Box")}});
        camera.reset(new FakeCamera);
        camera->direction = Vector3<float>(0.0f, 0.0f, 1.0f);
        camera->lookAt = Vector3<float>(0.0f, 0.0f, 10.0f);
        camera->target = hero;
        control = MakeActor<Vl::PhysicsKarma::CameraControl>(
            "Control", {{"UniversePhysics", Id("World")}, {"Universe3D", Id("Scene")}});
    }

    void Attach()
    {
        boost::intrusive_ptr<ICamera> held(camera.get());
        control->SetCamera(held);
    }

    boost::intrusive_ptr<FakeScene> scene;
    boost::intrusive_ptr<ShapeDrawable> hero;
    boost::intrusive_ptr<FakeCamera> camera;
    boost::intrusive_ptr<Vl::PhysicsKarma::CameraControl> control;
};

TEST_F(CameraControlTest, AnswersNothingBeforeItHasACamera)
{
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>()));
}

TEST_F(CameraControlTest, AcceptsAFreeViewAndAViewBlockedOnlyByTheTarget)
{
    Attach();
    camera->direction = Vector3<float>(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(1.0f, 0.0f, 0.0f)));
    // The scene ray meets something, but the segment from the eye (0, -6, 2) to the look-at
    // point meets the hero's model only.
    scene->hits = {Vector3<float>(0.0f, 0.0f, 9.0f)};
    camera->direction = Vector3<float>(0.0f, 0.6f, 0.8f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(0.0f, 0.6f, 0.8f)));
    // Without a target the hero's model counts as another model.
    camera->target.reset();
    camera->direction = Vector3<float>(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(0.0f, 0.6f, 0.8f)));
}

TEST_F(CameraControlTest, AnotherModelInBetweenKeepsTheLastAcceptedDirection)
{
    Drawable("Wall", Box<float>(-2, -2, -0.5f, 2, 2, 0.5f), 0.0f, 0.0f, 5.0f);
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Attach();
    scene->hits = {Vector3<float>(0.0f, 0.0f, 4.5f)};
    camera->direction = Vector3<float>(0.0f, 0.0f, 1.0f);
    // Nothing accepted yet: the initial (0, 0, 1).
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(0.0f, 0.0f, 1.0f)));
    scene->hits.clear();
    camera->direction = Vector3<float>(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(1.0f, 0.0f, 0.0f)));
    scene->hits = {Vector3<float>(0.0f, 0.0f, 4.5f)};
    camera->direction = Vector3<float>(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(1.0f, 0.0f, 0.0f)));
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

// The camera holds its control and the scene universe holds the camera: the control holds
// neither back, so a scene's camera, control and universe all go when the scene does.
TEST_F(CameraControlTest, HoldsNoReferenceToItsCameraOrSceneUniverse)
{
    const auto sceneCount = scene->GetRefCount();
    const auto cameraCount = camera->GetRefCount();
    auto again = MakeActor<Vl::PhysicsKarma::CameraControl>(
        "Again", {{"UniversePhysics", Id("World")}, {"Universe3D", Id("Scene")}});
    boost::intrusive_ptr<ICamera> held(camera.get());
    again->SetCamera(held);
    held.reset();
    EXPECT_EQ(scene->GetRefCount(), sceneCount);
    EXPECT_EQ(camera->GetRefCount(), cameraCount);
    // Still answering for its camera.
    EXPECT_TRUE(VectorNear(again->GetDirection(), Vector3<float>(0.0f, 0.0f, 1.0f)));
}

// Two cameras hand themselves to one control; the later one goes, and the control answers
// for the first again instead of reading the one that went. A control that goes before its
// camera leaves the camera nothing to call.
TEST_F(CameraControlTest, CameraThatGoesIsNeverReadAgain)
{
    Attach();
    boost::intrusive_ptr<FakeCamera> later(new FakeCamera);
    later->direction = Vector3<float>(1.0f, 0.0f, 0.0f);
    later->lookAt = camera->lookAt;
    {
        boost::intrusive_ptr<ICamera> held(later.get());
        control->SetCamera(held);
    }
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(1.0f, 0.0f, 0.0f)));
    later.reset();
    camera->direction = Vector3<float>(0.0f, 0.6f, 0.8f);
    EXPECT_TRUE(VectorNear(control->GetDirection(), Vector3<float>(0.0f, 0.6f, 0.8f)));

    control.reset();
    camera.reset();
}

} // namespace
} // namespace PhysicsTest
