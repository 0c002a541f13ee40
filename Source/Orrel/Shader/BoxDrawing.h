#pragma once
// Drawing a box in one flat colour, as lines or solid, with built-in buffers and programs.

#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader {

// Draws the box, given in the space that `matrix` (world x view x projection) takes to clip
// space, in `colour` (alpha included). solid false draws the twelve edges; solid true the
// twelve triangles with culling off, and sets CullMode back to CounterClockwise afterwards. No
// other state is changed.
//
// The first call builds the built-in buffers and programs on its device; later calls use them
// whatever device they are given, until ReleaseBoxResources. When the built-in programs do not
// compile nothing is drawn (the failure is logged once, by CompileProgram).
void DrawBox(const Vl::Core::Math::Box<float>& box, const Vl::Core::Math::Matrix4x4<float>& matrix,
             const Vl::Core::Math::Vector4<float>& colour,
             boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device, bool solid);

// Releases the built-in box resources. The owner of the device they were built on calls this
// before the device goes away; the next DrawBox builds them again on its own device. Also done
// when the library is unloaded.
void ReleaseBoxResources();

// True while the built-in box resources exist (for tests and diagnostics).
bool HasBoxResources();

} // namespace Vl::Orrel::Shader
