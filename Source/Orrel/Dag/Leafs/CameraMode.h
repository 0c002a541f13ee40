#pragma once
// How a camera places itself each update.

namespace Vl::Orrel::Dag::Leafs {

// Named in configuration ("Mode") and in the "SetMode" message by the enumerator's own text.
enum CameraMode {
    // The eye stays put and turns to the target's box centre (plus the target offset).
    FollowTargetFixedPosition = 0,
    // The eye keeps its direction and sits "Distance" behind the target (plus offset).
    FollowTargetFixedDirection = 1,
    // Position, direction and up as given.
    Free = 2,
    // As FollowTargetFixedDirection around the target's box centre, with the direction a camera
    // controller allows.
    Physics = 3
};

} // namespace Vl::Orrel::Dag::Leafs
