#pragma once
// The speed the keyboard controllers start with when the configuration gives no "Speed".

namespace Vl::Orrel::Dag::TransformControllers {

// Units per second.
constexpr float DefaultSpeed = 1.0f;

} // namespace Vl::Orrel::Dag::TransformControllers
