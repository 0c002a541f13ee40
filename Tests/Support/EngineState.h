#pragma once
// The engine's process-wide state that tests change: the built-in resources (box, screen quad,
// shadow map), the shader classes' universes and shared shadow settings, the current device,
// the loaded resources, the texture level of detail, the program warnings already given, the
// 2D quad settings and the held keys and mouse position. The tests of one program share one process, so a fixture that touches any of
// it holds an EngineStateGuard as its first member: the test starts from the state as at process
// start and leaves it so, after the fixture's own objects are gone.

namespace Vl::TestSupport {

// Puts the state listed above back as it is at process start.
void ResetEngineState();

class EngineStateGuard {
public:
    EngineStateGuard() { ResetEngineState(); }
    ~EngineStateGuard() { ResetEngineState(); }
    EngineStateGuard(const EngineStateGuard&) = delete;
    EngineStateGuard& operator=(const EngineStateGuard&) = delete;
};

} // namespace Vl::TestSupport
