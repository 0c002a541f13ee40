#pragma once
// The physics universe actor: owns one kit simulation (world, collision space, bridge) and
// advances it once per frame.

#include "PhysicsKarma/IUniverse.h"

#include "Orrel/Dag/IDrawable.h"

#include "Core/Engine/Actor.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

#include <map>
#include <vector>

namespace Vl::PhysicsKarma {

// Configuration keys: "Gravity" (0, -9.81, 0), read by Configure only (in engine axes; the kit
// gets it with z negated); "Treshold" 0.05, the longest step in seconds (longer frames are cut
// to it, the rest dropped). A step longer than 0.05 s is run as equal parts of at most 0.05 s.
class VL_PHYSICS_API Universe : public Vl::Core::Engine::Actor, public IUniverse {
public:
    VL_TYPE_DECLARATION(Universe)

    Universe();
    ~Universe() override;
    Universe(const Universe&) = delete;
    Universe& operator=(const Universe&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Creates the kit universe (throws "Unable to create physics universe" when the kit makes
    // none), registers the convex-mesh type, sets gravity, switches automatic disabling off.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Advances the world by min(dt, "Treshold"), in equal parts of at most 0.05 s, each with
    // its own collisions ("Collision" messages) and safe times; does nothing before a successful
    // Configure.
    void Update(float dt) override;

    MstUniverseID GetKitUniverse() override { return mKitUniverse; }
    MdtWorldID GetWorld() override { return mWorld; }
    McdSpaceID GetSpace() override { return mSpace; }
    McdFrameworkID GetCollisionFramework() override { return mFramework; }
    MstBridgeID GetBridge() override { return mBridge; }
    void RegisterModel(_McdModel* model,
                       boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable) override;
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& GetDrawable(_McdModel* model) override;
    void AddConstrained(Body* body) override;
    void RemoveConstrained(Body* body) override;

    // Number of models in the registry.
    std::size_t GetRegisteredCount() const { return mRegistry.size(); }

    // The property setters: a gravity that is not finite or exceeds 1e6 on an axis, and a
    // treshold outside 0 to 10 seconds (or not a number), are refused with an exception naming
    // the universe.
    void SetGravity(const Vl::Core::Math::Vector3<float>& gravity);
    void SetTreshold(float treshold);

private:
    // One part of a step: the space over it, the collisions of its pairs and their safe times,
    // then the world. `more`: parts follow, and the bodies keep the forces applied for the step.
    void StepPart(float step, bool more);
    // Logs, once in the universe's life, that the space held more pairs than its limit.
    void TellPairLimit();
    Vl::Core::Math::Vector3<float> mGravity{0.0f, -9.81f, 0.0f};
    float mTreshold = 0.05f;
    MstUniverseID mKitUniverse = nullptr;
    MdtWorldID mWorld = nullptr;
    McdFrameworkID mFramework = nullptr;
    McdSpaceID mSpace = nullptr;
    MstBridgeID mBridge = nullptr;
    std::map<_McdModel*, boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>> mRegistry;
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mNoDrawable;
    // Whether the space has been crowded past its pair limit once (told once).
    bool mPairLimitTold = false;
    // The bodies with a constraint, in the order they were set up.
    std::vector<Body*> mConstrained;
};

} // namespace Vl::PhysicsKarma
