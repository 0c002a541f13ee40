#pragma once
// Moves a drawable along a key-framed track: its own clock advances by every frame's time and
// the target takes the track's transform at that time.

#include "Orrel/Dag/ITransformController.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/ClassType.h"

#include <string>

namespace Vl::Orrel::Animation {
class ITrack;
}

namespace Vl::Orrel::Dag::TransformControllers {

// Configuration keys: "Target" (actor whose IDrawable is moved; "Null" for none),
// "TrackTypePosition" and "TrackTypeRotation" ("Linear" or "TCB", exact case; "Null" by default,
// which makes no track). One "Track" child chunk holds the track's saved keys.
class VL_DAG_API PathController : public ITransformController, public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(PathController)

    PathController();
    ~PathController() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure, then (reload false): binds "Target" (logs "Set target for
    // pathcontroller"; no such actor or no IDrawable leaves no target, silently). When neither
    // kind is "Null", a "Track" child makes a new track of the two kinds, loaded from the child;
    // a "Track" child with a kind left at "Null" is not made, with a warning (log code 1).
    // Throws "Not allowed to set multiple tracks per pathcontroller!" for more than one "Track"
    // child and "Invalid Type of track!" for kinds other than "Linear" and "TCB"; in both cases
    // the target stays bound and the track as it was.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // clock += seconds; then, with a target and a track: the target's SetRotation with the track's
    // rotation at the clock (only when the track has rotation keys), then its SetPosition with
    // the track's translation. The target keeps the rest of its pose: a transform group its
    // scale, and its own turn under a track without rotation keys. The clock is never wrapped or
    // clamped.
    void Update(float seconds) override;

    // --- ITransformController
    void SetTarget(boost::intrusive_ptr<IDrawable>& target) override;
    boost::intrusive_ptr<IDrawable>& GetTarget() override;

    virtual void SetTrack(boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>& track);
    virtual boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>& GetTrack();
    // Sets the clock (seconds).
    virtual void SetTime(float seconds);

    float GetTime() const { return mClock; }

private:
    Vl::Core::Engine::Identifier mTargetId;
    std::string mTrackTypePosition = "Null";
    std::string mTrackTypeRotation = "Null";
    boost::intrusive_ptr<Vl::Orrel::Animation::ITrack> mTrack;
    boost::intrusive_ptr<IDrawable> mTarget;
    float mClock = 0.0f;
};

} // namespace Vl::Orrel::Dag::TransformControllers
