#pragma once
// Actors for the leaf tests: a group actor, a drawable target actor (a transform group with a
// box), a camera controller actor, and creating a leaf the way the host does.

#include "Dag/ActorHelpers.h"
#include "Dag/SceneNodes.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Orrel/Dag/ICameraController.h"

#include <cmath>

namespace LeafTest {

using namespace DagTest;

// A group the host can find by identifier and ask for IGroup.
class GroupActor : public Vl::Core::Engine::Actor, public TestGroup {
public:
    VL_TYPE_DECLARATION(GroupActor)
    const Vl::Core::Reflection::IType& GetType() const override;
};

class GroupActor::GroupActorType
    : public Vl::Core::Reflection::ClassType<GroupActor, Vl::Core::Engine::Actor> {
public:
    GroupActorType() { AddInterface<IGroup>(); }
};

// A transform group standing in for the one of the group classes: a pose, a box answered for
// every bounds type, and IDrawable and IGroup for the host.
class TargetActor : public Vl::Core::Engine::Actor, public TestTransformGroup {
public:
    VL_TYPE_DECLARATION(TargetActor)
    TargetActor() : TestTransformGroup(Matrix4x4<float>(), "target") {}
    const Vl::Core::Reflection::IType& GetType() const override;

    // Places the group at p with a box of half-size 1 around centre c.
    void Place(const Vector3<float>& p, const Vector3<float>& c)
    {
        position = p;
        transform = Translation(p.x, p.y, p.z);
        box = Box<float>(c.x - 1.0f, c.y - 1.0f, c.z - 1.0f, c.x + 1.0f, c.y + 1.0f, c.z + 1.0f);
        hasBox = true;
    }
};

class TargetActor::TargetActorType
    : public Vl::Core::Reflection::ClassType<TargetActor, Vl::Core::Engine::Actor> {
public:
    TargetActorType()
    {
        AddInterface<IGroup>();
        AddInterface<IDrawable>();
    }
};

// A camera controller that allows one fixed direction and notes the camera it serves.
class ControllerActor : public Vl::Core::Engine::Actor, public ICameraController {
public:
    VL_TYPE_DECLARATION(ControllerActor)
    const Vl::Core::Reflection::IType& GetType() const override;

    const Vector3<float>& GetDirection() override { return allowed; }
    void SetCamera(boost::intrusive_ptr<ICamera>& served) override { camera = served; }

    Vector3<float> allowed{1.0f, 0.0f, 0.0f};
    boost::intrusive_ptr<ICamera> camera;
};

class ControllerActor::ControllerActorType
    : public Vl::Core::Reflection::ClassType<ControllerActor, Vl::Core::Engine::Actor> {
public:
    ControllerActorType() { AddInterface<ICameraController>(); }
};

// Creates a T, sets its properties and configures it (reload false) with a "Leaf" chunk.
template <class T>
boost::intrusive_ptr<T> Make(const Properties& properties)
{
    return MakeConfigured<T>(properties, Vl::Core::Data::Chunk::Create("Leaf"));
}

inline bool AllFinite(const Matrix4x4<float>& m)
{
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m.Data()[i])) {
            return false;
        }
    }
    return true;
}

} // namespace LeafTest
