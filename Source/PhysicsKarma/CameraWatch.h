#pragma once
// A weak link from the camera control to a camera: the camera holds the watch as one of its
// child actors, so the watch goes when the camera goes and tells the control; the control
// tells the watch when it goes first. Neither holds the other, so no cycle keeps them alive.

#include "Core/Engine/Actor.h"

namespace Vl::PhysicsKarma {

class CameraControl;

class CameraWatch : public Vl::Core::Engine::Actor {
public:
    explicit CameraWatch(CameraControl& control) : mControl(&control) {}
    ~CameraWatch() override;
    CameraWatch(const CameraWatch&) = delete;
    CameraWatch& operator=(const CameraWatch&) = delete;

    // The control went first: nothing is told any more.
    void Forget() { mControl = nullptr; }

private:
    CameraControl* mControl;
};

} // namespace Vl::PhysicsKarma
