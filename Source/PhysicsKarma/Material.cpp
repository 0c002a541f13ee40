#include "PhysicsKarma/Material.h"

#include "PhysicsKarma/ModelMap.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <string>

#include <map>

namespace Vl::PhysicsKarma {

class Material::MaterialType
    : public Vl::Core::Reflection::ClassType<Material, Vl::Core::Engine::Actor> {
public:
    MaterialType()
    {
        AddProperty("Universe", &Material::mUniverseId);
        AddProperty("Event", &Material::mEvent);
        AddInterface<IMaterial>();
    }
};

Material::MaterialType Material::sMaterialType;

const Vl::Core::Reflection::IType& Material::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sMaterialType;
}

Material::Material() = default;

Material::~Material() = default;

namespace {

struct BridgeLists {
    std::vector<int> ids;
    std::set<std::pair<int, int>> pairs;
};

std::map<MstBridgeID, BridgeLists>& Lists()
{
    static std::map<MstBridgeID, BridgeLists> lists;
    return lists;
}

} // namespace

std::vector<int>& Material::GetMaterialIds(MstBridgeID bridge)
{
    return Lists()[bridge].ids;
}

std::set<std::pair<int, int>>& Material::GetRegisteredPairs(MstBridgeID bridge)
{
    return Lists()[bridge].pairs;
}

void Material::ForgetBridge(MstBridgeID bridge)
{
    Lists().erase(bridge);
}

void Material::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    mUniverse = Vl::Core::Reflection::QueryInterfaceOf<IUniverse>(
        Vl::Core::Engine::FindActor(mUniverseId));
    if (!mUniverse || mUniverse->GetBridge() == nullptr) {
        // Kept unbound, as its universe asks; said, since a misspelt name would otherwise only
        // show as bodies that never hear of their collisions.
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, "PhysicsKarma\\Material", __LINE__,
                                 "Physics material '" + GetId().GetText() + "': its \"Universe\" '" +
                                     mUniverseId.GetText() +
                                     "' names no physics universe with a world; it stays the "
                                     "kit's default material and sends no \"Collision\"");
        return;
    }
    const int id = MstBridgeGetNewMaterial(mUniverse->GetBridge());
    if (id < 0) {
        // The bridge's table is full: the material is refused and gets no id of its own, so
        // that nothing done with it reaches the kit's default material.
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, "PhysicsKarma\\Material", __LINE__,
                                 "Physics material '" + GetId().GetText() +
                                     "' refused: its universe holds its largest number of "
                                     "materials (" +
                                     std::to_string(MstBridgeGetMaterialCount(
                                         mUniverse->GetBridge())) +
                                     ")");
        return;
    }
    mMaterialId = id;
    GetMaterialIds(mUniverse->GetBridge()).push_back(mMaterialId);
    RegisterMaterialPairs(mUniverse->GetBridge());
}

MstBridgeID Material::GetBridge()
{
    return mUniverse ? mUniverse->GetBridge() : nullptr;
}

void Material::RegisterMaterialPairs(MstBridgeID bridge)
{
    const std::vector<int>& ids = GetMaterialIds(bridge);
    std::set<std::pair<int, int>>& registered = GetRegisteredPairs(bridge);
    for (int a : ids) {
        for (int b : ids) {
            if (registered.insert(std::make_pair(a, b)).second) {
                MstBridgeSetPerPairCB(bridge, a, b, &CollisionCallback);
            }
        }
    }
}

} // namespace Vl::PhysicsKarma

int CollisionCallback(McdIntersectResult* result, MdtContactGroupID)
{
    using Vl::Core::Engine::Identifier;
    if (result == nullptr || result->pair == nullptr) {
        return 1;
    }
    // A message is built only for an actor that takes it: a pile meets thousands of pairs a
    // second, and most bodies take none. The ids are copied before a handler runs, since it may
    // change the model map.
    static const std::string Collision = "Collision";
    const auto takes = [](const auto& actor) {
        return actor && actor->HandlesMessage(Collision);
    };
    auto& models = Vl::PhysicsKarma::GetModelMap();
    const Identifier& firstId = models[result->pair->model1];
    const Identifier& secondId = models[result->pair->model2];
    auto firstActor = Vl::Core::Engine::FindActor(firstId);
    if (!takes(firstActor)) {
        if (auto actor = Vl::Core::Engine::FindActor(secondId); takes(actor)) {
            const Identifier first = firstId;
            boost::any value(first);
            actor->SendMsg(first, Collision, value);
        }
        return 1;
    }
    const Identifier first = firstId;
    const Identifier second = secondId;
    boost::any value(second);
    firstActor->SendMsg(second, Collision, value);
    if (auto actor = Vl::Core::Engine::FindActor(second); takes(actor)) {
        boost::any back(first);
        actor->SendMsg(first, Collision, back);
    }
    return 1;
}
