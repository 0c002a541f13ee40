#pragma once
// A rendering device for tests: implements the whole rendering contract in real memory and
// records every call with copies of its arguments.

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Orrel/Rendering/IDevice.h"
#include "Support/ProgramScript.h"
#include "Support/RecordedCall.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Orrel::Rendering {
class IVertexBuffer;
}

namespace Vl::TestSupport {

struct DeviceContext;

// One hardware draw call a Draw was split into.
struct DrawBatch {
    int first = 0;
    int count = 0;
    friend bool operator==(const DrawBatch& a, const DrawBatch& b)
    {
        return a.first == b.first && a.count == b.count;
    }
};

// What one Draw that drew something saw: the active buffers and programs (for identity only:
// they may since have been released), the render states and the batches it issued.
struct DrawRecord {
    int first = 0;
    int count = 0;
    Vl::Orrel::Rendering::IPrimitiveBuffer::Type type =
        Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList;
    const Vl::Orrel::Rendering::IVertexBuffer* vertexBuffer = nullptr;
    const Vl::Orrel::Rendering::IPrimitiveBuffer* primitiveBuffer = nullptr;
    const Vl::Orrel::Rendering::IProgram* vertexProgram = nullptr;
    const Vl::Orrel::Rendering::IProgram* fragmentProgram = nullptr;
    std::vector<boost::any> states; // indexed by IDevice::State
    std::vector<DrawBatch> batches;
};

} // namespace Vl::TestSupport

// In the global namespace so that its registered type name is "RecordingDevice", the name a
// configuration document gives the device actor; asked for IDevice it answers itself.
//
// Strictness: Draw outside Begin/End, from a locked buffer, without active buffers, past the
// end of the active primitive buffer or with an index past the end of the active vertex buffer
// draws nothing and logs at code 2, as a device logs a graphics-interface failure.
class RecordingDevice : public Vl::Core::Engine::Actor, public Vl::Orrel::Rendering::IDevice {
public:
    VL_TYPE_DECLARATION(RecordingDevice)

    RecordingDevice();
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;
    ~RecordingDevice() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // --- The contract. Creating operations answer objects of the Recording* classes.
    const Vl::Orrel::Rendering::DeviceCaps& GetCaps() const override;
    // Throws for a back buffer of a size below 1 or above the largest texture size.
    bool Initialize(Vl::Orrel::Rendering::SurfaceDesc& backBuffer, int refreshRate,
                    Vl::Orrel::Rendering::WinHandle window, bool windowed) override;
    void Shutdown() override;
    void Begin() override;
    void End() override;
    void Resize(int width, int height) override;
    void SetViewport(float x, float y, float width, float height) override;
    void Clear(bool color, bool depth, bool stencil) override;
    void Flip(bool flag) override;
    void SetState(State state, boost::any& value) override;
    void Draw(int firstPrimitive, int primitiveCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
    CreateTexture(const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind, bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>
    Compile(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements) override;
    // Back ends "CGVERTEX" and "CGFRAGMENT"; the program is what the first script whose marker
    // the source contains says, else the default script.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    Compile(const std::string& source, const std::string& backend,
            std::vector<std::string>& errors) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>
    CreateVertexBuffer(const boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>& decl,
                       int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>
    CreateVertexStream(const Vl::Orrel::Rendering::VertexElement& element, int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>
    CreatePrimitiveBuffer(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type, int primitiveCount,
                          int indexBits, bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> CreateQuery(int type) override;

    // --- Set-up by tests (not recorded).
    // The caps the device reports; Initialize and Resize then set Width and Height.
    static Vl::Orrel::Rendering::DeviceCaps DefaultCaps();
    void SetCaps(const Vl::Orrel::Rendering::DeviceCaps& caps);
    // Programs whose source contains `marker` compile to the script (first added wins; the
    // empty marker matches every source). Unmatched sources compile to the default script,
    // which at first has no parameters, no elements and one pass.
    void ScriptProgram(const std::string& marker, const Vl::TestSupport::ProgramScript& script);
    void SetDefaultProgram(const Vl::TestSupport::ProgramScript& script);
    // false: a device without occlusion queries. Applies to queries made afterwards.
    void SetOcclusionQueries(bool supported);
    // The count every later query answers; below 0 (the default) the primitives drawn.
    void SetQueryResult(long long result);
    // The next call of a creating method (CreateTexture, CompileDeclaration, CompileProgram,
    // CreateVertexBuffer, CreateVertexStream, CreatePrimitiveBuffer, CreateQuery) answers null
    // and logs at code 2, as a graphics-interface failure does.
    void FailNext(Vl::TestSupport::DeviceMethod method);

    // --- Observation by tests (not recorded).
    const std::vector<Vl::TestSupport::RecordedCall>& GetCalls() const;
    std::vector<Vl::TestSupport::RecordedCall> GetCalls(Vl::TestSupport::DeviceMethod method) const;
    std::size_t CountCalls(Vl::TestSupport::DeviceMethod method) const;
    void ClearCalls();
    // The value a state holds now (the defaults after Initialize; empty before).
    const boost::any& GetState(State state) const;
    template <class T>
    const T& GetStateAs(State state) const
    {
        return boost::any_cast<const T&>(GetState(state));
    }
    const std::vector<Vl::TestSupport::DrawRecord>& GetDraws() const { return mDraws; }
    // Every hardware batch drawn, in order.
    std::vector<Vl::TestSupport::DrawBatch> GetBatches() const;
    // The back buffer: ARGB words, rows top to bottom; Clear fills it.
    const std::vector<std::uint32_t>& GetBackBuffer() const { return mBackBuffer; }
    std::uint32_t GetBackBufferPixel(int x, int y) const;
    float GetClearedDepth() const { return mClearedDepth; }
    int GetClearedStencil() const { return mClearedStencil; }
    // Resources of this device alive now (textures, declarations, buffers, streams, programs,
    // queries, streams inside buffers included).
    int GetLiveResources() const;
    bool IsInFrame() const;
    bool IsInitialized() const { return mInitialized; }
    bool IsWindowed() const { return mWindowed; }
    int GetFlipCount() const { return mFlips; }
    struct Viewport {
        float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    };
    const Viewport& GetViewport() const { return mViewport; }

private:
    bool TakeFailure(Vl::TestSupport::DeviceMethod method);
    void FillTarget(std::uint32_t argb);

    boost::shared_ptr<Vl::TestSupport::DeviceContext> mContext;
    std::vector<boost::any> mStates;
    std::vector<std::pair<std::string, Vl::TestSupport::ProgramScript>> mScripts;
    Vl::TestSupport::ProgramScript mDefaultScript;
    bool mQueriesSupported = true;
    long long mQueryResult = -1;
    std::multiset<Vl::TestSupport::DeviceMethod> mFailures;
    std::vector<Vl::TestSupport::DrawRecord> mDraws;
    std::vector<std::uint32_t> mBackBuffer;
    float mClearedDepth = 0.0f;
    int mClearedStencil = 0;
    bool mInitialized = false;
    bool mWindowed = true;
    int mFlips = 0;
    Viewport mViewport;
};
