#pragma once
// Playback of named animation tracks (meshes and bone-animated compiled objects).

#include "Orrel/Dag/Export.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/IUnknown.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Dag {

// A track name the object does not hold makes every operation taking one do nothing (PlayTrack
// still stops the track that was playing).
class VL_DAG_API IAnimationController : public Vl::Core::Reflection::IUnknown {
public:
    // Every implementation answers false. Implementers that are actors also carry the actor's
    // own Actor::IsActive (a different, const operation): call that one by its qualified name.
    virtual bool IsActive() = 0;
    virtual const std::vector<std::string>& GetTrackNames() = 0;
    // Stores a per-track number.
    virtual void SetTrackParameter(const std::string& track, float value) = 0;
    // Playback speed factor: the track's time advances by elapsed seconds times this factor.
    virtual void SetTrackSpeed(const std::string& track, float speed) = 0;
    // Stops the track being played, then starts the named one from its start time, looping
    // within its start and end times or held at its end.
    virtual void PlayTrack(const std::string& track, bool loop) = 0;
    // Stops the track; the current track becomes "Null".
    virtual void StopTrack(const std::string& track) = 0;
    virtual void SetTrackTime(const std::string& track, float time) = 0;
    // Stores a per-track vector.
    virtual void SetTrackVector(const std::string& track,
                                const Vl::Core::Math::Vector3<float>& vector) = 0;
};

} // namespace Vl::Orrel::Dag
