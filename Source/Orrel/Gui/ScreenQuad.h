#pragma once
// Drawing screen-aligned quads with the built-in screen programs, and the alpha-test and blend
// states that overlay drawing uses. One unit quad and three programs serve each rendering device
// of the process; they are built on the first use with that device.

#include "Orrel/Dag/Export.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
class ITexture;
}

namespace Vl::Orrel::Gui {

// Sets, in this order, AlphaTest := enable, AlphaRef := reference, AlphaFunc := Greater (all three
// whether or not the test is on). Nothing without a device.
VL_DAG_API void AlphaTest(unsigned char reference, bool enable,
                          const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

// Sets, in this order, AlphaBlend := enable, SrcBlend, DestBlend, BlendOp. Nothing without a device.
VL_DAG_API void AlphaBlend(Vl::Orrel::Rendering::IDevice::BlendMode source,
                           Vl::Orrel::Rendering::IDevice::BlendMode destination,
                           Vl::Orrel::Rendering::IDevice::BlendOp operation, bool enable,
                           const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

// Draws one quad covering position to position + size (fractions of the back buffer, y down),
// moved by the device's texel offset, coloured by `colour` and, when textured, sampling the
// texture between uvMin (top left) and uvMax. Only a non-null texture is bound: a null one draws
// with the texture bound last. Parameters, texture and texture coordinates reach the device only
// when they change. rotation is handed to the vertex program, which ignores it.
//
// standalone: the call sets DepthWrite off, DepthMode Off, CullMode None, begins the programs,
// draws, ends them and restores CullMode CounterClockwise, DepthWrite on, DepthMode ZBuffer.
// Without it the caller has activated the quad and begun the programs (as Device2d::Render does).
//
// Nothing is drawn without a device or when a screen program did not compile (CompileProgram
// logs that once).
VL_DAG_API void DrawQuad(const Vl::Core::Math::Vector2<float>& position,
                         const Vl::Core::Math::Vector2<float>& size, float rotation,
                         const Vl::Core::Math::Vector4<float>& colour,
                         const Vl::Core::Math::Vector2<float>& uvMin,
                         const Vl::Core::Math::Vector2<float>& uvMax,
                         const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture,
                         const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                         bool standalone, bool textured);

// For Device2d::Render: builds the set when needed, sets the overlay states (as a standalone
// DrawQuad does), forgets the bound texture, activates the quad and begins the screen vertex
// program and the textured fragment program. Answers false, having done nothing, without a device.
bool BeginScreenQuads(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
// For Device2d::Render after its items have drawn: a standalone DrawQuad among them ended the
// programs and restored the scene states, so the overlay states and programs are set up again
// before the queued quads are flushed. Nothing when no standalone quad was drawn since
// BeginScreenQuads.
void ResumeScreenQuads(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
// Ends the two programs and restores CullMode CounterClockwise, DepthWrite on, DepthMode ZBuffer.
void EndScreenQuads(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

// Releases the built-in quads and programs of every device and resets the caches. The owner of the
// rendering devices calls it before a device goes away; the next use builds them again on its
// own device.
VL_DAG_API void ReleaseScreenQuadResources();
// True while a built-in quad set exists for some device (for tests and diagnostics).
VL_DAG_API bool HasScreenQuadResources();

} // namespace Vl::Orrel::Gui
