/*
 * Test actors that each join an engine Actor to the interfaces a level's rules call, so that a
 * test can inspect afterwards what was asked of them. Each class is completed by a nested
 * ClassType, whose constructor lists the interfaces that reflection reports for it, and by one
 * inline static instance of that type, which GetType returns. SceneActor, CameraActor and
 * BodyActor append every call they receive to public vectors in call order. AnimatedActor answers
 * with its track list and otherwise ignores its calls. EnergyActor keeps an energy value clamped
 * by its increase and decrease calls.
 */
#pragma once
// Stand-ins for the actors a game level names: scene groups and drawables with a box and a pose,
// an animated mesh, a camera and a physics body that record what the rules ask of them.

#include "Dag/ActorHelpers.h"
#include "Dag/SceneNodes.h"

#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Dag/ITransformController.h"
#include "Orrel/Gui/IEnergyDisplay.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace GameTest {

using namespace DagTest;

// A transform group findable by identifier: rooms, the character groups, the light and the
// trigger drawables. Its box is answered for every bounds type.
class SceneActor : public Vl::Core::Engine::Actor, public TestTransformGroup {
public:
    // The nested SceneActorType and its static instance sSceneActorType, which this macro
    // declares, are defined after the class.
    VL_TYPE_DECLARATION(SceneActor)

    explicit SceneActor(const std::string& id) : TestTransformGroup(Matrix4x4<float>(), id)
    {
        // The group base has already received the id through its constructor; this call also gives
        // it to the identifier lookups.
        SetId(id);
    }
    const Vl::Core::Reflection::IType& GetType() const override;

    // Both box and hasBox come from the test group base, and raising hasBox is what marks a box as
    // given.
    void SetBox(const Box<float>& b)
    {
        box = b;
        hasBox = true;
    }
    void SetEnabled(bool flag) override
    {
        // The base group changes its state first, and only then is the call recorded, so a
        // recorded call always matches the group's state at that time.
        TestGroup::SetEnabled(flag);
        enabledCalls.push_back(flag);
    }

    // Holds one entry per SetEnabled call in call order, duplicates included: disabling and then
    // enabling gives {false, true}.
    std::vector<bool> enabledCalls;
};

class SceneActor::SceneActorType
    : public Vl::Core::Reflection::ClassType<SceneActor, Vl::Core::Engine::Actor> {
public:
    // Reflection reports both IGroup and IDrawable for this class, with Actor as its parent type.
    SceneActorType()
    {
        AddInterface<IGroup>();
        AddInterface<IDrawable>();
    }
};
// Because it is an inline variable, every translation unit that includes the header shares this
// one type object.
inline SceneActor::SceneActorType SceneActor::sSceneActorType;
inline const Vl::Core::Reflection::IType& SceneActor::GetType() const { return sSceneActorType; }

// A drawable that also plays animation tracks: the character meshes.
class AnimatedActor : public SceneActor, public Vl::Orrel::Dag::IAnimationController {
public:
    VL_TYPE_DECLARATION(AnimatedActor)

    explicit AnimatedActor(const std::string& id) : SceneActor(id) {}
    const Vl::Core::Reflection::IType& GetType() const override;

    // Only GetTrackNames answers from state; IsActive always returns false, and the track calls
    // ignore their arguments.
    bool IsActive() override { return false; }
    const std::vector<std::string>& GetTrackNames() override { return tracks; }
    void SetTrackParameter(const std::string&, float) override {}
    void SetTrackSpeed(const std::string&, float) override {}
    void PlayTrack(const std::string&, bool) override {}
    void StopTrack(const std::string&) override {}
    void SetTrackTime(const std::string&, float) override {}
    void SetTrackVector(const std::string&, const Vector3<float>&) override {}

    // Filled by the test and returned by reference from GetTrackNames.
    std::vector<std::string> tracks;
};

class AnimatedActor::AnimatedActorType
    : public Vl::Core::Reflection::ClassType<AnimatedActor, SceneActor> {
public:
    // Declared with SceneActor as its parent type; it adds only the animation interface.
    AnimatedActorType() { AddInterface<Vl::Orrel::Dag::IAnimationController>(); }
};
inline AnimatedActor::AnimatedActorType AnimatedActor::sAnimatedActorType;
inline const Vl::Core::Reflection::IType& AnimatedActor::GetType() const { return sAnimatedActorType; }

// One camera message: its name, the sender and the float value.
struct CameraMessage {
    std::string name;
    std::string sender;
    // Taken from the message's boost::any by Note, so it is present only when the value held
    // exactly a float.
    float value;
};

class CameraActor : public Vl::Core::Engine::Actor, public TestCamera {
public:
    VL_TYPE_DECLARATION(CameraActor)

    explicit CameraActor(const std::string& id) { SetId(id); }
    const Vl::Core::Reflection::IType& GetType() const override;

    // All three handlers go through Note, so messages keeps the order in which the rotations and
    // distance changes arrived.
    void OnRotateY(const Vl::Core::Engine::Identifier& s, boost::any& v) override { Note("RotateY", s, v); }
    void OnRotateX(const Vl::Core::Engine::Identifier& s, boost::any& v) override { Note("RotateX", s, v); }
    void OnAddDistance(const Vl::Core::Engine::Identifier& s, boost::any& v) override
    {
        Note("AddDistance", s, v);
    }
    void SetDirection(const Vector3<float>& d) override
    {
        // The pose is updated before the call is recorded, as SceneActor does with SetEnabled.
        DrawablePose::SetDirection(d);
        directionCalls.push_back(d);
    }

    std::vector<CameraMessage> messages;
    std::vector<Vector3<float>> directionCalls;

private:
    void Note(const char* name, const Vl::Core::Engine::Identifier& sender, boost::any& value)
    {
        // boost::any_cast<float> throws boost::bad_any_cast when the value holds any other type, a
        // double included, and in that case nothing is appended.
        messages.push_back({name, sender.GetText(), boost::any_cast<float>(value)});
    }
};

class CameraActor::CameraActorType
    : public Vl::Core::Reflection::ClassType<CameraActor, Vl::Core::Engine::Actor> {
public:
    CameraActorType()
    {
        AddInterface<ICamera>();
        AddInterface<IDrawable>();
    }
};
inline CameraActor::CameraActorType CameraActor::sCameraActorType;
inline const Vl::Core::Reflection::IType& CameraActor::GetType() const { return sCameraActorType; }

// One call on the body: "Force", "Torque" or "Stop", with the vector of the first two.
struct BodyCall {
    std::string name;
    // For "Stop" this is a value-initialised vector, because Stop takes no argument.
    Vector3<float> vector;
};

class BodyActor : public Vl::Core::Engine::Actor, public Vl::Orrel::Dag::ITransformController {
public:
    VL_TYPE_DECLARATION(BodyActor)

    explicit BodyActor(const std::string& id) { SetId(id); }
    const Vl::Core::Reflection::IType& GetType() const override;

    // The intrusive_ptr copy adds a reference, so the target stays alive while the body holds it.
    void SetTarget(boost::intrusive_ptr<IDrawable>& t) override { target = t; }
    boost::intrusive_ptr<IDrawable>& GetTarget() override { return target; }
    void ApplyForce(const Vector3<float>& f) override { calls.push_back({"Force", f}); }
    void ApplyTorque(const Vector3<float>& t) override { calls.push_back({"Torque", t}); }
    void Stop() override { calls.push_back({"Stop", {}}); }

    boost::intrusive_ptr<IDrawable> target;
    // Holds one entry per force, torque or stop call, in call order.
    std::vector<BodyCall> calls;
};

class BodyActor::BodyActorType
    : public Vl::Core::Reflection::ClassType<BodyActor, Vl::Core::Engine::Actor> {
public:
    BodyActorType() { AddInterface<Vl::Orrel::Dag::ITransformController>(); }
};
inline BodyActor::BodyActorType BodyActor::sBodyActorType;
inline const Vl::Core::Reflection::IType& BodyActor::GetType() const { return sBodyActorType; }

// An energy display that keeps the energy within 0 and its maximum, as the overlay's does.
class EnergyActor : public Vl::Core::Engine::Actor, public Vl::Orrel::Gui::IEnergyDisplay {
public:
    VL_TYPE_DECLARATION(EnergyActor)

    explicit EnergyActor(const std::string& id) { SetId(id); }
    const Vl::Core::Reflection::IType& GetType() const override;

    int GetEnergy() override { return energy; }
    // SetEnergy and SetMaxEnergy store their values as given; only the two methods below clamp.
    void SetEnergy(int e) override { energy = e; }
    int GetMaxEnergy() override { return maximum; }
    void SetMaxEnergy(int m) override { maximum = m; }
    // For example, energy 3 decreased by 5 gives max(-2, 0) = 0, and 3 increased by 4 gives min(7,
    // 5) = 5 with the default maximum.
    void DecreaseEnergy(int amount) override { energy = std::max(energy - amount, 0); }
    void IncreaseEnergy(int amount) override { energy = std::min(energy + amount, maximum); }

    int energy = 3;
    int maximum = 5;
};

class EnergyActor::EnergyActorType
    : public Vl::Core::Reflection::ClassType<EnergyActor, Vl::Core::Engine::Actor> {
public:
    EnergyActorType() { AddInterface<Vl::Orrel::Gui::IEnergyDisplay>(); }
};
inline EnergyActor::EnergyActorType EnergyActor::sEnergyActorType;
inline const Vl::Core::Reflection::IType& EnergyActor::GetType() const { return sEnergyActorType; }

} // namespace GameTest
