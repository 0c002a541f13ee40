#include "PhysicsKarma/Universe.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Numbers.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vl::PhysicsKarma {

namespace {

const char* const ReportFile = "PhysicsKarma\\Universe";

// The longest step the kit is given at once. Stacks settle at it as at the usual frame times;
// in one step of 0.15 s a tower of six crates fell, and in steps of 0.5 s crates passed through
// the floor. A longer step is run as equal parts no longer than this.
constexpr float LongestPart = 0.05f;
// The most parts of one step: the longest step a universe takes, in parts of LongestPart. A
// step needing more (none the treshold lets through) is cut into this many, longer parts.
constexpr int MostParts = static_cast<int>(Numbers::LargestStep / LongestPart + 0.5f);

// How many equal parts the step is run as: 1 for a step of at most LongestPart, and for one
// that does not compare (it is passed on unchanged).
int PartsOf(float step)
{
    if (!(step > LongestPart)) {
        return 1;
    }
    // A step a rounding error over a whole number of parts takes that number.
    const float parts = std::ceil(step / LongestPart - 1e-4f);
    return parts < static_cast<float>(MostParts) ? static_cast<int>(parts) : MostParts;
}

} // namespace

class Universe::UniverseType
    : public Vl::Core::Reflection::ClassType<Universe, Vl::Core::Engine::Actor> {
public:
    UniverseType()
    {
        AddProperty(
            "Gravity", [](const Universe& u) { return boost::any(u.mGravity); },
            [](Universe& u, const boost::any& value) {
                u.SetGravity(boost::any_cast<const Vl::Core::Math::Vector3<float>&>(value));
            });
        AddProperty(
            "Treshold", [](const Universe& u) { return boost::any(u.mTreshold); },
            [](Universe& u, const boost::any& value) {
                u.SetTreshold(boost::any_cast<const float&>(value));
            });
        AddInterface<IUniverse>();
    }
};

Universe::UniverseType Universe::sUniverseType;

const Vl::Core::Reflection::IType& Universe::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sUniverseType;
}

Universe::Universe() = default;

void Universe::SetGravity(const Vl::Core::Math::Vector3<float>& gravity)
{
    if (!Numbers::IsSane(gravity, Numbers::LargestLength)) {
        throw Vl::Core::Debug::Exception(
            "Physics universe '" + GetId().GetText() + "': \"Gravity\" " +
                Numbers::Describe(gravity) + " is not a finite value of at most 1e6 per axis",
            __PRETTY_FUNCTION__, ReportFile, __LINE__);
    }
    mGravity = gravity;
}

void Universe::SetTreshold(float treshold)
{
    // A treshold of 0 would cut every step to nothing: the world would never move.
    if (!(treshold > 0.0f && treshold <= Numbers::LargestStep)) {
        throw Vl::Core::Debug::Exception(
            "Physics universe '" + GetId().GetText() + "': \"Treshold\" " +
                std::to_string(treshold) + " is not a step above 0 and at most 10 seconds",
            __PRETTY_FUNCTION__, ReportFile, __LINE__);
    }
    mTreshold = treshold;
}

Universe::~Universe()
{
    mRegistry.clear();
    if (mKitUniverse != nullptr) {
        Material::ForgetBridge(mBridge);
        MstUniverseDestroy(mKitUniverse);
    }
}

void Universe::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    MstUniverseSizes sizes = MstUniverseDefaultSizes;
    sizes.dynamicsBodiesMaxCount = 50;
    sizes.dynamicsConstraintsMaxCount = 200;
    sizes.collisionUserGeometryTypesMaxCount = 100;
    sizes.collisionModelsMaxCount = 100;
    sizes.collisionPairsMaxCount = 150;
    sizes.collisionGeometryInstancesMaxCount = 100;
    sizes.materialsMaxCount = 100;
    // Configured a second time: the bodies made in the first simulation still live in it, so it
    // is kept rather than replaced.
    MstUniverseID created = mKitUniverse != nullptr ? mKitUniverse : MstUniverseCreate(&sizes);
    if (created == nullptr) {
        throw Vl::Core::Debug::Exception("Unable to create physics universe", __PRETTY_FUNCTION__,
                                         ReportFile, 124);
    }
    mKitUniverse = created;
    mWorld = MstUniverseGetWorld(mKitUniverse);
    mSpace = MstUniverseGetSpace(mKitUniverse);
    mBridge = MstUniverseGetBridge(mKitUniverse);
    mFramework = MstUniverseGetFramework(mKitUniverse);
    McdConvexMeshRegisterType(mFramework);
    McdConvexMeshPrimitivesRegisterInteractions(mFramework);
    // Gravity is a vector like any other: it crosses into the kit frame with z negated.
    MdtWorldSetGravity(mWorld, mGravity.x, mGravity.y, -mGravity.z);
    MdtWorldSetAutoDisable(mWorld, 0);
}

void Universe::Update(float dt)
{
    if (mKitUniverse == nullptr) {
        return;
    }
    const float step = dt > mTreshold ? mTreshold : dt;
    // A body the scene carries fast into a thin one is carried in shares small enough that it
    // never goes past the thin one's middle; a body carried over a step in several parts is
    // carried over all of them, a share in each.
    const int carried = step > 0.0f ? MdtWorldGetCarryParts(mWorld, MostParts) : 1;
    const int parts = std::max(PartsOf(step), carried);
    const float part = parts == 1 ? step : step / static_cast<float>(parts);
    // A constrained body is held at its limits inside each part's step too, so that the step
    // carries what rests or pushes on it there.
    for (Body* body : mConstrained) {
        body->TellConstraintLimits();
    }
    for (int i = 0; i < parts; ++i) {
        MdtWorldCarryShare(mWorld, i, parts);
        StepPart(part, i + 1 < parts);
        // A constrained body is held after every part, as after a frame's step, not let go the
        // whole frame's way first (in a frame of half a second, onto what lay under it).
        if (i + 1 < parts) {
            for (Body* body : mConstrained) {
                body->HoldToConstraint();
            }
        }
    }
}

void Universe::StepPart(float step, bool more)
{
    McdSpacePathUpdate(mSpace, step);
    TellPairLimit();
    McdSpacePairIterator iterator;
    McdSpacePairIteratorBegin(mSpace, &iterator);
    McdModelPairContainer pairs;
    bool batches = true;
    while (batches) {
        McdModelPairContainerReset(&pairs);
        batches = McdSpaceGetPairs(mSpace, &iterator, &pairs) != 0;
        MstHandleCollisions(&pairs, mSpace, mWorld, mBridge);
        for (int i = 0; i < pairs.count; ++i) {
            _McdModelPair* pair = pairs.pairs[i];
            if (pair->responseData == nullptr) {
                continue;
            }
            const MeReal safe = McdPairSafeTime(pair, step);
            for (_McdModel* model : {pair->model1, pair->model2}) {
                MdtBodyID body = McdModelGetBody(model);
                if (body != nullptr && MdtBodyGetSafeTime(body) > safe) {
                    MdtBodySetSafeTime(body, safe);
                }
            }
        }
    }
    // The forces applied to the bodies for the frame act on every part of its step.
    if (more) {
        MdtWorldStepKeepingForces(mWorld, step);
    } else {
        MdtWorldStep(mWorld, step);
    }
}

void Universe::TellPairLimit()
{
    if (mPairLimitTold || McdSpaceGetPairsBeyondLimit(mSpace) == 0) {
        return;
    }
    mPairLimitTold = true;
    const int limit = McdSpaceGetPairLimit(mSpace);
    Vl::Core::Debug::LogSend(
        2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
        "Physics universe '" + GetId().GetText() + "': more than " + std::to_string(limit) +
            " model pairs touch at once (the limit is " + std::to_string(limit) +
            "); the pairs beyond it still collide but send no \"Collision\" messages");
}

void Universe::AddConstrained(Body* body)
{
    if (std::find(mConstrained.begin(), mConstrained.end(), body) == mConstrained.end()) {
        mConstrained.push_back(body);
    }
}

void Universe::RemoveConstrained(Body* body)
{
    mConstrained.erase(std::remove(mConstrained.begin(), mConstrained.end(), body),
                       mConstrained.end());
}

void Universe::RegisterModel(_McdModel* model,
                             boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable)
{
    mRegistry[model] = std::move(drawable);
}

boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& Universe::GetDrawable(_McdModel* model)
{
    auto found = mRegistry.find(model);
    return found != mRegistry.end() ? found->second : mNoDrawable;
}

} // namespace Vl::PhysicsKarma
