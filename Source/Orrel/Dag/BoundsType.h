#pragma once
// The kinds of box a scene object can be asked for (an int argument of GetBounds and HasBounds).

namespace Vl::Orrel::Dag {

enum BoundsType {
    // The box in world space; every implementation treats it like WorldCulling.
    World = 1,
    // The box in world space, the kind the render walk asks for when it culls.
    WorldCulling = 2,
    // Groups and meshes: the box of their last World or WorldCulling call; other objects answer
    // their own box.
    LastComputed = 3,
    // The object's own box before any transform.
    Local = 4
};

} // namespace Vl::Orrel::Dag
