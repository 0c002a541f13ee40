#pragma once
// The one contract between the engine and a rendering device.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Rendering/VertexElement.h"
#include "Orrel/Rendering/WinHandle.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Orrel::Rendering {

class ITexture;
class IVertexDecl;
class IVertexBuffer;
class IVertexStream;
class IProgram;
class IQuery;

// Frame and drawing operations never throw for a graphics-interface failure: the device logs
// it at code 2 and goes on. Creating operations throw Vl::Core::Debug::Exception at the limits
// stated below. All calls come from the host thread.
class IDevice : public Vl::Core::Reflection::IUnknown {
public:
    // The render states; the value type each takes is listed in RenderStates.inc.
    enum class State {
#define VL_RENDER_STATE(Name, ValueType, DefaultValue) Name,
#include "Orrel/Rendering/RenderStates.inc"
#undef VL_RENDER_STATE
    };
    // The number of render states: SetState takes 0 .. StateCount - 1.
    static constexpr int StateCount = 0
#define VL_RENDER_STATE(Name, ValueType, DefaultValue) +1
#include "Orrel/Rendering/RenderStates.inc"
#undef VL_RENDER_STATE
        ;

    // Enumerations used as state values; the numbers are those of Direct3D 9 where it has them.
    enum class CullMode {
        Clockwise = 0,        // faces running clockwise on screen are culled
        CounterClockwise = 1, // counter-clockwise faces are culled (the default)
        None = 2
    };
    enum class DepthMode { WBuffer = 0, ZBuffer = 1, Off = 2 };
    enum class CompareFunc {
        Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6,
        GreaterEqual = 7, Always = 8
    };
    enum class StencilFunc {
        Keep = 1, Zero = 2, Replace = 3, IncrementSaturate = 4, DecrementSaturate = 5,
        Invert = 6, Increment = 7, Decrement = 8
    };
    enum class BlendMode {
        Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
        DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
        BothSrcAlpha = 12, BothInvSrcAlpha = 13, BlendFactor = 14, InvBlendFactor = 15
    };
    enum class BlendOp { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

    // Slot 0: the capability record; valid after Initialize.
    virtual const DeviceCaps& GetCaps() const = 0;
    // Slot 1: creates the device on the window with a back buffer as described and the
    // refresh rate (hertz) for full-screen modes; fills the caps and answers true. Falls back to
    // the nearest mode and formats the hardware offers; throws Vl::Core::Debug::Exception when
    // no device can be made.
    virtual bool Initialize(SurfaceDesc& backBuffer, int refreshRate, WinHandle window,
                            bool windowed) = 0;
    // Slot 2: releases the graphics runtime the device loaded.
    virtual void Shutdown() = 0;
    // Slots 3 and 4: open and close the drawing of one frame; Clear and Draw lie between them.
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Slot 5: in windowed mode records the new back-buffer size (caps follow); ignored in
    // full-screen mode.
    virtual void Resize(int width, int height) = 0;
    // Slot 6: restricts drawing to a rectangle given in fractions of the back buffer, with the
    // full depth range.
    virtual void SetViewport(float x, float y, float width, float height) = 0;
    // Slot 7: clears the current render target's chosen buffers: colour to ClearColor (each
    // channel times 255, truncated), depth to ClearDepth, stencil to 0.
    virtual void Clear(bool color, bool depth, bool stencil) = 0;
    // Slot 8: presents the back buffer; the argument has no meaning.
    virtual void Flip(bool flag) = 0;
    // Slot 9: sets one render state until it is set again. The value must hold exactly the
    // state's type (RenderStates.inc), else boost::bad_any_cast; a state outside
    // 0 .. StateCount - 1 throws Vl::Core::Debug::Exception.
    virtual void SetState(State state, boost::any& value) = 0;
    // Slot 10: draws primitiveCount primitives from firstPrimitive of the active primitive
    // buffer, with the active vertex buffer and the programs begun last. Counts above
    // MaxPrimitiveCount are split into consecutive batches; a count of 0 draws nothing.
    virtual void Draw(int firstPrimitive, int primitiveCount) = 0;
    // Slot 11: a texture for the description: for SurfaceType::Texture and SignedTexture,
    // kind 1 makes a 2D texture and 6 a cube map (other kinds ask for a volume texture, which a
    // device may refuse with null); render targets take kind 1. A format the hardware does not
    // offer for the surface type throws; a texture that cannot be made otherwise is null.
    virtual boost::intrusive_ptr<ITexture> CreateTexture(const SurfaceDesc& desc, int kind,
                                                         bool dynamic) = 0;
    // Slot 12: a vertex declaration, one element per stream; more elements than MaxStreams
    // throws.
    virtual boost::intrusive_ptr<IVertexDecl> Compile(const std::vector<VertexElement>& elements) = 0;
    // Slot 13: compiles a program text for a back end ("CGVERTEX", "CGFRAGMENT"); on failure
    // answers null and appends the compiler's messages to errors (one message naming the back
    // end when the device does not offer it).
    virtual boost::intrusive_ptr<IProgram> Compile(const std::string& source,
                                                   const std::string& backend,
                                                   std::vector<std::string>& errors) = 0;
    // Slot 14: one stream per element of the declaration, each of vertexCount vertices; more
    // than MaxVertexIndex vertices throws.
    virtual boost::intrusive_ptr<IVertexBuffer>
    CreateVertexBuffer(const boost::intrusive_ptr<IVertexDecl>& decl, int vertexCount) = 0;
    // Slot 15: one stream of one element; the same limit.
    virtual boost::intrusive_ptr<IVertexStream> CreateVertexStream(const VertexElement& element,
                                                                   int vertexCount) = 0;
    // Slot 16: primitiveCount primitives of the type with 16- or 32-bit indices.
    virtual boost::intrusive_ptr<IPrimitiveBuffer>
    CreatePrimitiveBuffer(IPrimitiveBuffer::Type type, int primitiveCount, int indexBits,
                          bool dynamic) = 0;
    // Slot 17: a new occlusion query whatever the type (callers pass 1).
    virtual boost::intrusive_ptr<IQuery> CreateQuery(int type) = 0;
};

} // namespace Vl::Orrel::Rendering
