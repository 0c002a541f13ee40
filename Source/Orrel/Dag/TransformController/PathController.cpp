/*
 * Binds a drawable and builds one interpolated track from configuration, then replays that track
 * on each update against a clock that only Update and SetTime change. Configure resolves the
 * target, picks one of four TrackOf instantiations from the two kind strings, and lets the new
 * track read its keys from the single Track child chunk. SetTrack can also install a track from
 * code. Update advances the clock even without a target or a track, so a track bound later starts
 * at the time already accumulated.
 */
#include "Orrel/Dag/TransformController/PathController.h"

#include "Orrel/Animation/Track.h"
#include "Orrel/Dag/IDrawable.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Dag::TransformControllers {

namespace {

using Vl::Core::Math::InterpolatorLinear;
using Vl::Core::Math::InterpolatorTCB;
using Vl::Orrel::Animation::ITrack;
using Vl::Orrel::Animation::TrackOf;

// The kind value that means no track; all comparisons against it are exact string matches.
constexpr const char* NoKind = "Null";

// A new empty track of the two kinds, or null for a pair outside Linear and TCB.
boost::intrusive_ptr<ITrack> MakeTrack(const std::string& position, const std::string& rotation)
{
    // Only the exact strings Linear and TCB are accepted; "linear" or "Tcb" yield null, and
    // Configure then throws.
    const bool linearPosition = position == "Linear";
    const bool linearRotation = rotation == "Linear";
    if (!(linearPosition || position == "TCB") || !(linearRotation || rotation == "TCB")) {
        return nullptr;
    }
    // The first template argument follows the position kind and the second the rotation kind, so
    // TCB position with Linear rotation gives TrackOf<InterpolatorTCB, InterpolatorLinear>.
    if (linearPosition) {
        if (linearRotation) {
            return new TrackOf<InterpolatorLinear, InterpolatorLinear>();
        }
        return new TrackOf<InterpolatorLinear, InterpolatorTCB>();
    }
    if (linearRotation) {
        return new TrackOf<InterpolatorTCB, InterpolatorLinear>();
    }
    return new TrackOf<InterpolatorTCB, InterpolatorTCB>();
}

} // namespace

// Maps the configuration keys Target, TrackTypePosition and TrackTypeRotation onto their members,
// and declares ITransformController.
class PathController::PathControllerType
    : public Vl::Core::Reflection::ClassType<PathController, Vl::Core::Engine::Actor> {
public:
    PathControllerType()
    {
        AddProperty("Target", &PathController::mTargetId);
        AddProperty("TrackTypePosition", &PathController::mTrackTypePosition);
        AddProperty("TrackTypeRotation", &PathController::mTrackTypeRotation);
        AddInterface<ITransformController>();
    }
};

PathController::PathControllerType PathController::sPathControllerType;

const Vl::Core::Reflection::IType& PathController::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sPathControllerType;
}

PathController::PathController() = default;

PathController::~PathController() = default;

void PathController::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload nothing is rebound or rebuilt, so the current track and clock carry on.
    if (reload) {
        return;
    }
    // The target is bound before any track checks, so a later throw still leaves it bound.
    if (!mTargetId.IsNull()) {
        boost::intrusive_ptr<IDrawable> drawable = Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(
            Vl::Core::Engine::FindActor(mTargetId));
        if (drawable) {
            VL_LOG(1, "Set target for pathcontroller");
            mTarget = drawable;
        }
    }
    // A null chunk leaves the target bound and the track as it was.
    if (!chunk) {
        return;
    }
    const Vl::Core::Data::ChunkList tracks = chunk->GetChildren("Track");
    // Returning here keeps any track that was set earlier, whether or not Track children exist.
    if (mTrackTypePosition == NoKind || mTrackTypeRotation == NoKind) {
        if (!tracks.empty()) {
            // Keys the author wrote would be ignored without a word, the target left standing.
            const char* key = mTrackTypePosition == NoKind ? "TrackTypePosition" : "TrackTypeRotation";
            VL_LOG(1, "Warning: Path controller '" + GetId().GetText() + "': \"" + key +
                          "\" is \"Null\", so its \"Track\" is not made and '" +
                          mTargetId.GetText() + "' does not move; give \"Linear\" or \"TCB\"");
        }
        return;
    }
    // This is checked before any track is made, so the throw leaves mTrack untouched.
    if (tracks.size() > 1) {
        VL_THROW("Not allowed to set multiple tracks per pathcontroller!");
    }
    // Runs at most once: with no Track child the previous track stays, and one child replaces it.
    for (const boost::shared_ptr<Vl::Core::Data::Chunk>& trackChunk : tracks) {
        boost::intrusive_ptr<ITrack> track = MakeTrack(mTrackTypePosition, mTrackTypeRotation);
        if (!track) {
            VL_THROW("Invalid Type of track!");
        }
        // The track is installed before its keys are loaded from the child chunk.
        SetTrack(track);
        track->Serialize(trackChunk, false);
    }
}

void PathController::Update(float seconds)
{
    // The clock advances first, even with nothing bound, so SetTime(2) followed by Update(0.1)
    // evaluates the track at 2.1.
    mClock += seconds;
    if (!mTarget || !mTrack) {
        return;
    }
    // The track turns and places the target; what else its pose holds (a group's scale, and its
    // own turn where the track has no rotation keys) stays the target's.
    if (mTrack->HasRotationKeys()) {
        mTarget->SetRotation(mTrack->GetRotation(mClock));
    }
    // The position is always taken from the track, replacing the target's own.
    mTarget->SetPosition(mTrack->GetTranslation(mClock));
}

void PathController::SetTarget(boost::intrusive_ptr<IDrawable>& target)
{
    mTarget = target;
}

boost::intrusive_ptr<IDrawable>& PathController::GetTarget()
{
    return mTarget;
}

void PathController::SetTrack(boost::intrusive_ptr<ITrack>& track)
{
    mTrack = track;
}

boost::intrusive_ptr<ITrack>& PathController::GetTrack()
{
    return mTrack;
}

// Sets the clock only; the target moves at the next Update, to this time plus that update's
// seconds.
void PathController::SetTime(float seconds)
{
    mClock = seconds;
}

} // namespace Vl::Orrel::Dag::TransformControllers
