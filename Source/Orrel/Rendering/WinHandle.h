#pragma once
// The native window a device draws into.

namespace Vl::Orrel::Rendering {

// Carries the platform's native window handle (a window handle of the host's main window) as
// an opaque pointer; the device casts it back to the platform's own handle type.
using WinHandle = void*;

} // namespace Vl::Orrel::Rendering
