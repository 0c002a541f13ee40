#pragma once
// A physics material actor: takes a kit material id from its universe's bridge and makes the kit
// call the collision callback for every pair of materials configured so far.

#include "PhysicsKarma/IMaterial.h"
#include "PhysicsKarma/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <set>
#include <utility>
#include <vector>

namespace Vl::PhysicsKarma {

// Configuration keys: "Universe" (the physics universe), "Event" true (kept, not used).
class VL_PHYSICS_API Material : public Vl::Core::Engine::Actor, public IMaterial {
public:
    VL_TYPE_DECLARATION(Material)

    Material();
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Binds the universe; with one, takes the next material id and registers the pairs.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    int GetMaterialId() override { return mMaterialId; }
    MstBridgeID GetBridge() override;

    // Registers the collision callback for every ordered pair of the ids configured so far in
    // the bridge that has not been registered with it yet.
    static void RegisterMaterialPairs(MstBridgeID bridge);
    // The ids of the materials configured so far in a bridge, in configuration order, and the
    // pairs registered with it. Kept per bridge: a second universe's materials count from 1
    // again and need their own registrations.
    static std::vector<int>& GetMaterialIds(MstBridgeID bridge);
    static std::set<std::pair<int, int>>& GetRegisteredPairs(MstBridgeID bridge);
    // Drops a bridge's lists (its universe is going away).
    static void ForgetBridge(MstBridgeID bridge);

private:
    Vl::Core::Engine::Identifier mUniverseId;
    bool mEvent = true;
    boost::intrusive_ptr<IUniverse> mUniverse;
    int mMaterialId = 0;
};

} // namespace Vl::PhysicsKarma

// Handed to the kit for material pairs: sends "Collision" to both body actors of the model pair,
// each with the other's identifier as sender and value. Keeps the contacts (returns 1).
VL_PHYSICS_API int CollisionCallback(McdIntersectResult* result, MdtContactGroupID contacts);
