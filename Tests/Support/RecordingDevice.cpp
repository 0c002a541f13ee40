/*
 * A test rendering device that records calls into a DeviceContext it shares with every resource it
 * creates, so device and resources see one call log, frame flag, active buffers, programs and
 * running queries. Each call is checked against the device's rules. A broken rule is either logged
 * at failure level and ignored, returning null where something is created, or thrown, depending on
 * the check. Initialize must come before Clear and SetState take effect. Draw needs an open
 * Begin/End frame and active, unlocked buffers, and it stores a DrawRecord split into batches.
 * Tests script program compiles, inject one-shot creation failures and read the calls, batches and
 * back buffer back.
 */
#include "Support/RecordingDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/RenderStates.h"
#include "Support/DeviceContext.h"
#include "Support/RecordingPrimitiveBuffer.h"
#include "Support/RecordingProgram.h"
#include "Support/RecordingQuery.h"
#include "Support/RecordingTexture.h"
#include "Support/RecordingVertexBuffer.h"
#include "Support/RecordingVertexDecl.h"
#include "Support/RecordingVertexStream.h"

#include <algorithm>
#include <string>

using namespace Vl::Orrel::Rendering;
using Vl::TestSupport::DeviceContext;
using Vl::TestSupport::DeviceMethod;
using Vl::TestSupport::DrawBatch;
using Vl::TestSupport::DrawRecord;
using Vl::TestSupport::RecordedCall;

namespace {

// Channel in 0..1 to a byte, truncated; values outside the range are clamped first (a float
// outside the target range must not be converted to an integer).
std::uint32_t ToByte(float channel)
{
    const float clamped = std::min(std::max(channel, 0.0f), 1.0f);
    // Truncation, not rounding: 0.5 gives 127.5 and is stored as 127; 1.0 gives 255.
    return std::uint32_t(clamped * 255.0f);
}

// Indices a draw of `count` primitives from `first` reads: [begin, end) of the index list.
std::pair<int, int> IndexRange(IPrimitiveBuffer::Type type, int first, int count)
{
    // Lists use a fixed number of indices per primitive, while a strip shares vertices, so n strip
    // triangles read n + 2 indices: first 3, count 4 reads [3, 9).
    switch (type) {
    case IPrimitiveBuffer::Type::PointList: return {first, first + count};
    case IPrimitiveBuffer::Type::LineList: return {2 * first, 2 * (first + count)};
    case IPrimitiveBuffer::Type::TriangleList: return {3 * first, 3 * (first + count)};
    case IPrimitiveBuffer::Type::TriangleStrip: return {first, first + count + 2};
    }
    // Reached only for a value outside the four enumerators; the empty range makes Draw's index
    // check examine nothing.
    return {0, 0};
}

} // namespace

class RecordingDevice::RecordingDeviceType
    : public Vl::Core::Reflection::ClassType<RecordingDevice, Vl::Core::Engine::Actor> {
public:
    RecordingDeviceType() { AddInterface<IDevice>(); }
};

RecordingDevice::RecordingDeviceType RecordingDevice::sRecordingDeviceType;

const Vl::Core::Reflection::IType& RecordingDevice::GetType() const
{
    // An instance derived by a script reports the script wrapper's type instead of the native one.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sRecordingDeviceType;
}

// The context created here is handed to every resource the device creates; Width and Height are
// set only by Initialize and Resize.
RecordingDevice::RecordingDevice() : mContext(new DeviceContext())
{
    mContext->caps = DefaultCaps();
}

RecordingDevice::~RecordingDevice()
{
    // Leaves the shared context with no live device, no recorded calls and no open frame.
    mContext->deviceAlive = false;
    mContext->calls.clear();
    mContext->inFrame = false;
}

// MaxPrimitiveCount also sets Draw's batch size and MaxStreams limits the elements a declaration
// may have, so a test that changes these changes batching and declaration checks too.
DeviceCaps RecordingDevice::DefaultCaps()
{
    DeviceCaps caps;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxStreams = 16;
    caps.Description = "[RecordingDevice][Recording adapter][1.0]";
    caps.PixelShaderLevel = 2;
    caps.VertexShaderLevel = 2;
    caps.TexelOffset = -0.5f;
    return caps;
}

void RecordingDevice::SetCaps(const DeviceCaps& caps)
{
    // Every cap is replaced except the back buffer size, which stays as Initialize or Resize left
    // it.
    const int width = mContext->caps.Width;
    const int height = mContext->caps.Height;
    mContext->caps = caps;
    mContext->caps.Width = width;
    mContext->caps.Height = height;
}

// ---------------------------------------------------------------------------------------------
// Frame operations

const DeviceCaps& RecordingDevice::GetCaps() const
{
    // Even reading the caps is recorded, so tests can count how often they are queried.
    mContext->Record(DeviceMethod::GetCaps, this);
    return mContext->caps;
}

bool RecordingDevice::Initialize(SurfaceDesc& backBuffer, int refreshRate, WinHandle window,
                                 bool windowed)
{
    // Recorded before validation, so a rejected size still appears in the log ahead of the throw.
    mContext->Record(DeviceMethod::Initialize, this, {backBuffer, refreshRate, window, windowed});
    const DeviceCaps& caps = mContext->caps;
    // The back buffer must fit the texture limits: with default caps 4096 x 4096 passes, while 0 x
    // 600 or 5000 x 10 throws.
    if (backBuffer.width < 1 || backBuffer.height < 1 || backBuffer.width > caps.MaxTextureWidth ||
        backBuffer.height > caps.MaxTextureHeight) {
        VL_THROW("RecordingDevice: cannot create a back buffer of " +
                 std::to_string(backBuffer.width) + " x " + std::to_string(backBuffer.height));
    }
    mContext->caps.Width = backBuffer.width;
    mContext->caps.Height = backBuffer.height;
    // One ARGB value per pixel, row-major with index y * width + x, all zero after initialization.
    mBackBuffer.assign(std::size_t(backBuffer.width) * std::size_t(backBuffer.height), 0u);
    mStates.clear();
    // Every state gets its default, so GetState and Clear can read any valid state right after
    // Initialize; a repeated Initialize also discards states set before it.
    for (int state = 0; state < StateCount; ++state) {
        mStates.push_back(GetStateDefault(State(state)));
    }
    mWindowed = windowed;
    mInitialized = true;
    VL_LOG(1, "RecordingDevice: initialized with a back buffer of " +
                  std::to_string(backBuffer.width) + " x " + std::to_string(backBuffer.height) +
                  ".");
    return true;
}

void RecordingDevice::Shutdown()
{
    // Only recorded: the back buffer, states and initialized flag stay as they are.
    mContext->Record(DeviceMethod::Shutdown, this);
}

void RecordingDevice::Begin()
{
    mContext->Record(DeviceMethod::Begin, this);
    // A nested Begin is logged but the frame stays open, so later calls proceed as if it had
    // succeeded.
    if (mContext->inFrame) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "Begin inside a frame");
    }
    mContext->inFrame = true;
}

void RecordingDevice::End()
{
    mContext->Record(DeviceMethod::End, this);
    if (!mContext->inFrame) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "End outside a frame");
    }
    mContext->inFrame = false;
}

void RecordingDevice::Resize(int width, int height)
{
    mContext->Record(DeviceMethod::Resize, this, {width, height});
    // A fullscreen device records the resize but keeps its size; only a windowed device resizes.
    if (!mWindowed) {
        return;
    }
    if (width < 1 || height < 1) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "Resize to an empty back buffer");
        return;
    }
    mContext->caps.Width = width;
    mContext->caps.Height = height;
    // Resizing resets every pixel to zero; nothing from the old back buffer is kept.
    mBackBuffer.assign(std::size_t(width) * std::size_t(height), 0u);
}

void RecordingDevice::SetViewport(float x, float y, float width, float height)
{
    mContext->Record(DeviceMethod::SetViewport, this, {x, y, width, height});
    // Only stored: neither FillTarget nor Draw clips to the viewport.
    mViewport = Viewport{x, y, width, height};
}

void RecordingDevice::Clear(bool color, bool depth, bool stencil)
{
    mContext->Record(DeviceMethod::Clear, this, {color, depth, stencil});
    if (!mInitialized) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "Clear before Initialize");
        return;
    }
    if (color) {
        // The Vector4's x, y, z, w land in red, green, blue and alpha: (1, 0.5, 0, 1) packs to
        // 0xFFFF7F00.
        const auto& c = GetStateAs<Vl::Core::Math::Vector4<float>>(State::ClearColor);
        FillTarget(ToByte(c.w) << 24 | ToByte(c.x) << 16 | ToByte(c.y) << 8 | ToByte(c.z));
    }
    if (depth) {
        // There is no depth or stencil buffer; only the value cleared to is kept.
        mClearedDepth = GetStateAs<float>(State::ClearDepth);
    }
    if (stencil) {
        mClearedStencil = 0; // the contract clears stencil to 0 whatever ClearStencil holds
    }
}

void RecordingDevice::FillTarget(std::uint32_t argb)
{
    // A bound RecordingTexture takes the fill; a null target falls back to the back buffer.
    const auto& target = GetStateAs<boost::intrusive_ptr<ITexture>>(State::RenderTarget);
    if (auto* texture = dynamic_cast<Vl::TestSupport::RecordingTexture*>(target.get())) {
        texture->Fill(argb);
        return;
    }
    std::fill(mBackBuffer.begin(), mBackBuffer.end(), argb);
}

void RecordingDevice::Flip(bool flag)
{
    mContext->Record(DeviceMethod::Flip, this, {flag});
    // Counts presented frames; the flag is only recorded.
    ++mFlips;
}

void RecordingDevice::SetState(State state, boost::any& value)
{
    // Unknown states and values of the wrong type throw before recording, so such calls never
    // appear in the call log.
    if (!IsValidState(state)) {
        VL_THROW("RecordingDevice: unsupported render state " + std::to_string(int(state)));
    }
    if (value.type() != GetStateValueType(state)) {
        throw boost::bad_any_cast();
    }
    mContext->Record(DeviceMethod::SetState, this, {state, value});
    if (!mInitialized) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "SetState before Initialize");
        return;
    }
    // A null target is accepted and means the back buffer; a non-null one must be a
    // RecordingTexture created as a render target, or the state keeps its previous value.
    if (state == State::RenderTarget) {
        const auto& target = boost::any_cast<const boost::intrusive_ptr<ITexture>&>(value);
        const auto* texture = dynamic_cast<const Vl::TestSupport::RecordingTexture*>(target.get());
        if (target && (texture == nullptr || !texture->IsRenderTarget())) {
            DeviceContext::Fail(__PRETTY_FUNCTION__, "RenderTarget that is not a render target");
            return;
        }
    }
    // mStates was filled by Initialize, which the check above ensures has run.
    mStates[std::size_t(state)] = value;
}

const boost::any& RecordingDevice::GetState(State state) const
{
    static const boost::any none;
    // Invalid states, and any state read before Initialize, answer an empty any instead of
    // throwing.
    return IsValidState(state) && std::size_t(state) < mStates.size() ? mStates[std::size_t(state)]
                                                                      : none;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void RecordingDevice::Draw(int firstPrimitive, int primitiveCount)
{
    // Recorded before any check; a zero count returns at once, is not validated or stored, and
    // passes even outside a frame.
    mContext->Record(DeviceMethod::Draw, this, {firstPrimitive, primitiveCount});
    if (primitiveCount == 0) {
        return;
    }
    auto* primitives = mContext->activePrimitives;
    auto* vertices = mContext->activeVertices;
    const char* problem = nullptr;
    // Checks run in this order and only the first problem is logged; a failed draw stores nothing
    // and counts nothing in queries.
    if (!mContext->inFrame) {
        problem = "Draw outside Begin/End";
    } else if (firstPrimitive < 0 || primitiveCount < 0) {
        problem = "Draw with a negative first primitive or count";
    } else if (primitives == nullptr || vertices == nullptr) {
        problem = "Draw without an active vertex buffer and primitive buffer";
    } else if (primitives->IsLocked() || vertices->IsLocked()) {
        problem = "Draw from a locked buffer";
    } else if (primitiveCount > primitives->PeekCount() - firstPrimitive) {
        problem = "Draw past the end of the primitive buffer";
    }
    if (problem != nullptr) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, problem);
        return;
    }
    const IPrimitiveBuffer::Type type = primitives->PeekType();
    const int vertexCount = vertices->PeekCount();
    const auto [begin, end] = IndexRange(type, firstPrimitive, primitiveCount);
    // Points address vertices directly, so the end of the range is compared with the vertex count;
    // other types check each index the range reads.
    if (type == IPrimitiveBuffer::Type::PointList) {
        if (end > vertexCount) {
            DeviceContext::Fail(__PRETTY_FUNCTION__, "Draw of points past the vertex buffer");
            return;
        }
    } else {
        const std::vector<std::uint32_t> indices = primitives->GetIndices();
        for (int i = begin; i < end; ++i) {
            if (indices[std::size_t(i)] >= std::uint32_t(vertexCount)) {
                DeviceContext::Fail(__PRETTY_FUNCTION__,
                                    "index " + std::to_string(indices[std::size_t(i)]) +
                                        " past the " + std::to_string(vertexCount) +
                                        " vertices of the vertex buffer");
                return;
            }
        }
    }

    DrawRecord record;
    record.first = firstPrimitive;
    record.count = primitiveCount;
    record.type = type;
    record.vertexBuffer = vertices;
    record.primitiveBuffer = primitives;
    record.vertexProgram = mContext->vertexProgram;
    record.fragmentProgram = mContext->fragmentProgram;
    // The whole state table is copied, so later SetState calls do not change what this draw
    // recorded.
    record.states = mStates;
    // A non-positive MaxPrimitiveCount means no limit, and the draw forms one batch.
    int batchSize = mContext->caps.MaxPrimitiveCount > 0 ? mContext->caps.MaxPrimitiveCount
                                                         : primitiveCount;
    // Strip batches keep an even size, so that each starts on an even primitive and keeps the
    // strip's winding.
    if (type == IPrimitiveBuffer::Type::TriangleStrip && batchSize > 2 && batchSize % 2 != 0) {
        --batchSize;
    }
    // A strip of 7 with MaxPrimitiveCount 3 uses size 2 and gives batches (0,2), (2,2), (4,2),
    // (6,1); a triangle list of 7 gives (0,3), (3,3), (6,1).
    for (int first = firstPrimitive, left = primitiveCount; left > 0;) {
        const int count = std::min(left, batchSize);
        record.batches.push_back(DrawBatch{first, count});
        // Each running query is given each batch's primitive count, batch by batch.
        for (Vl::TestSupport::RecordingQuery* query : mContext->runningQueries) {
            query->Count(count);
        }
        first += count;
        left -= count;
    }
    mDraws.push_back(std::move(record));
}

// The batches of all stored draws, flattened in draw order; failed and zero-count draws contribute
// none.
std::vector<DrawBatch> RecordingDevice::GetBatches() const
{
    std::vector<DrawBatch> batches;
    for (const DrawRecord& draw : mDraws) {
        batches.insert(batches.end(), draw.batches.begin(), draw.batches.end());
    }
    return batches;
}

std::uint32_t RecordingDevice::GetBackBufferPixel(int x, int y) const
{
    const int width = mContext->caps.Width;
    // Bounds are checked against the current width and the buffer's size, so with an empty buffer
    // every pixel throws.
    if (x < 0 || y < 0 || x >= width || std::size_t(y) * std::size_t(width) + std::size_t(x) >=
                                            mBackBuffer.size()) {
        VL_THROW("RecordingDevice: pixel " + std::to_string(x) + ", " + std::to_string(y) +
                 " outside the back buffer");
    }
    return mBackBuffer[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

// ---------------------------------------------------------------------------------------------
// Creating operations

bool RecordingDevice::TakeFailure(DeviceMethod method)
{
    // One-shot: the entry is erased when taken, and the injected failure is logged like any real
    // one.
    const auto found = mFailures.find(method);
    if (found == mFailures.end()) {
        return false;
    }
    mFailures.erase(found);
    DeviceContext::Fail(__PRETTY_FUNCTION__,
                        std::string("injected failure of ") + Vl::TestSupport::GetMethodName(method));
    return true;
}

boost::intrusive_ptr<ITexture> RecordingDevice::CreateTexture(const SurfaceDesc& desc, int kind,
                                                              bool dynamic)
{
    mContext->Record(DeviceMethod::CreateTexture, this, {desc, kind, dynamic});
    // The injected failure is taken before any argument check, so it applies even to an invalid
    // description.
    if (TakeFailure(DeviceMethod::CreateTexture)) {
        return nullptr;
    }
    // Image surfaces may be cube maps; render targets and depth-stencil surfaces may only be kind
    // 1.
    const bool image = desc.type == SurfaceType::Texture ||
                       desc.type == SurfaceType::DisplacementTexture ||
                       desc.type == SurfaceType::SignedTexture;
    const bool target = desc.type == SurfaceType::RenderTarget ||
                        desc.type == SurfaceType::RenderTargetWithDepth;
    if (!image && !target && desc.type != SurfaceType::DepthStencil) {
        DeviceContext::Fail(__PRETTY_FUNCTION__,
                            "CreateTexture of surface type " + std::to_string(desc.type));
        return nullptr;
    }
    // A color format needs a whole, non-zero number of bytes per pixel; a bad format throws, while
    // a bad size or kind only logs and returns null.
    if ((image || target) && (desc.format.GetBitsPerPixel() == 0 ||
                              desc.format.GetBitsPerPixel() % 8 != 0)) {
        VL_THROW("Pixel format(color) not supported for the desired surface type");
    }
    const DeviceCaps& caps = mContext->caps;
    if (desc.width < 1 || desc.height < 1 || desc.width > caps.MaxTextureWidth ||
        desc.height > caps.MaxTextureHeight) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "CreateTexture of " + std::to_string(desc.width) +
                                                     " x " + std::to_string(desc.height));
        return nullptr;
    }
    // An image of 256 x 256 with kind 6 passes, 256 x 128 with kind 6 fails, and a render target
    // of kind 6 fails because cube is false for it.
    const bool cube = image && kind == 6;
    if (!(kind == 1 || cube) || (cube && desc.width != desc.height)) {
        // Volume textures, cube maps of other kinds of surface and non-square cube maps.
        DeviceContext::Fail(__PRETTY_FUNCTION__, "CreateTexture of kind " + std::to_string(kind));
        return nullptr;
    }
    return new Vl::TestSupport::RecordingTexture(mContext, desc, kind, dynamic);
}

boost::intrusive_ptr<IVertexDecl> RecordingDevice::Compile(const std::vector<VertexElement>& elements)
{
    mContext->Record(DeviceMethod::CompileDeclaration, this, {elements});
    // The element limit is checked before the injected failure, so too many elements throw even
    // with a failure pending and leave it for the next call.
    if (int(elements.size()) > mContext->caps.MaxStreams) {
        VL_THROW("To many elements in vertex declaration, not enough hardware streams.");
    }
    if (TakeFailure(DeviceMethod::CompileDeclaration)) {
        return nullptr;
    }
    return new Vl::TestSupport::RecordingVertexDecl(mContext, elements);
}

boost::intrusive_ptr<IProgram> RecordingDevice::Compile(const std::string& source,
                                                        const std::string& backend,
                                                        std::vector<std::string>& errors)
{
    // errors is only appended to, so a caller passing a list that already holds messages keeps
    // them.
    mContext->Record(DeviceMethod::CompileProgram, this, {source, backend});
    IProgram::Type type;
    // Only the two Cg backends are accepted; any other fails before an injected failure is taken,
    // leaving that failure pending.
    if (backend == "CGVERTEX") {
        type = IProgram::Type::Vertex;
    } else if (backend == "CGFRAGMENT") {
        type = IProgram::Type::Fragment;
    } else {
        errors.push_back("Shader compilation backend: " + backend + " not supported.");
        return nullptr;
    }
    if (TakeFailure(DeviceMethod::CompileProgram)) {
        errors.push_back("RecordingDevice: injected failure");
        return nullptr;
    }
    const Vl::TestSupport::ProgramScript* script = &mDefaultScript;
    // Scripts are tried in the order they were added; the first whose marker occurs anywhere in
    // the source wins, else the default script applies.
    for (const auto& [marker, scripted] : mScripts) {
        if (source.find(marker) != std::string::npos) {
            script = &scripted;
            break;
        }
    }
    // A script with errors makes every compile that matches it fail, not just the next one.
    if (!script->errors.empty()) {
        errors.insert(errors.end(), script->errors.begin(), script->errors.end());
        return nullptr;
    }
    return new Vl::TestSupport::RecordingProgram(mContext, type, source, *script);
}

boost::intrusive_ptr<IVertexBuffer>
RecordingDevice::CreateVertexBuffer(const boost::intrusive_ptr<IVertexDecl>& decl, int vertexCount)
{
    mContext->Record(DeviceMethod::CreateVertexBuffer, this, {decl, vertexCount});
    // A null declaration and too many vertices throw before an injected failure is taken; a count
    // below 1 is checked after it and only logs.
    if (!decl) {
        VL_THROW("RecordingDevice: CreateVertexBuffer without a vertex declaration");
    }
    if (vertexCount > mContext->caps.MaxVertexIndex) {
        VL_THROW("To many vertices for vertex buffer creation.");
    }
    if (TakeFailure(DeviceMethod::CreateVertexBuffer)) {
        return nullptr;
    }
    if (vertexCount < 1) {
        DeviceContext::Fail(__PRETTY_FUNCTION__,
                            "CreateVertexBuffer of " + std::to_string(vertexCount) + " vertices");
        return nullptr;
    }
    return new Vl::TestSupport::RecordingVertexBuffer(mContext, decl, vertexCount);
}

boost::intrusive_ptr<IVertexStream> RecordingDevice::CreateVertexStream(const VertexElement& element,
                                                                        int vertexCount)
{
    mContext->Record(DeviceMethod::CreateVertexStream, this, {element, vertexCount});
    if (vertexCount > mContext->caps.MaxVertexIndex) {
        VL_THROW("To many vertices for vertex stream creation.");
    }
    if (TakeFailure(DeviceMethod::CreateVertexStream)) {
        return nullptr;
    }
    if (vertexCount < 1) {
        DeviceContext::Fail(__PRETTY_FUNCTION__,
                            "CreateVertexStream of " + std::to_string(vertexCount) + " vertices");
        return nullptr;
    }
    return new Vl::TestSupport::RecordingVertexStream(mContext, element, vertexCount);
}

boost::intrusive_ptr<IPrimitiveBuffer>
RecordingDevice::CreatePrimitiveBuffer(IPrimitiveBuffer::Type type, int primitiveCount,
                                       int indexBits, bool dynamic)
{
    mContext->Record(DeviceMethod::CreatePrimitiveBuffer, this,
                     {type, primitiveCount, indexBits, dynamic});
    // Types are range-checked by integer value, so a value cast from outside the enumeration
    // throws instead of reaching the buffer.
    if (int(type) < int(IPrimitiveBuffer::Type::PointList) ||
        int(type) > int(IPrimitiveBuffer::Type::TriangleStrip)) {
        VL_THROW("RecordingDevice: unknown primitive type " + std::to_string(int(type)));
    }
    // Only 16 and 32 bits are accepted; any other width throws instead of logging.
    if (indexBits != 16 && indexBits != 32) {
        VL_THROW("RecordingDevice: index bits must be 16 or 32, not " + std::to_string(indexBits));
    }
    if (TakeFailure(DeviceMethod::CreatePrimitiveBuffer)) {
        return nullptr;
    }
    // A buffer of no primitive is allowed (it draws nothing); a negative count is not.
    if (primitiveCount < 0) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "CreatePrimitiveBuffer of " +
                                                     std::to_string(primitiveCount) + " primitives");
        return nullptr;
    }
    return new Vl::TestSupport::RecordingPrimitiveBuffer(mContext, type, primitiveCount, indexBits,
                                                         dynamic);
}

boost::intrusive_ptr<IQuery> RecordingDevice::CreateQuery(int type)
{
    mContext->Record(DeviceMethod::CreateQuery, this, {type});
    if (TakeFailure(DeviceMethod::CreateQuery)) {
        return nullptr;
    }
    // Unless a failure is injected, a query is returned whatever type is asked for, with the
    // device's support flag and result handed to it.
    return new Vl::TestSupport::RecordingQuery(mContext, mQueriesSupported, mQueryResult);
}

// ---------------------------------------------------------------------------------------------
// Set-up and observation

void RecordingDevice::ScriptProgram(const std::string& marker,
                                    const Vl::TestSupport::ProgramScript& script)
{
    // Scripts accumulate and are never removed; when several markers match, the one added first
    // wins.
    mScripts.emplace_back(marker, script);
}

void RecordingDevice::SetDefaultProgram(const Vl::TestSupport::ProgramScript& script)
{
    mDefaultScript = script;
}

void RecordingDevice::SetOcclusionQueries(bool supported)
{
    mQueriesSupported = supported;
}

void RecordingDevice::SetQueryResult(long long result)
{
    mQueryResult = result;
}

// Arms a failure for the next call of method that takes one; in this device only the creating and
// compiling methods take them.
void RecordingDevice::FailNext(DeviceMethod method)
{
    mFailures.insert(method);
}

const std::vector<RecordedCall>& RecordingDevice::GetCalls() const
{
    return mContext->calls;
}

// Copies of the matching calls, in the order they were made.
std::vector<RecordedCall> RecordingDevice::GetCalls(DeviceMethod method) const
{
    std::vector<RecordedCall> result;
    for (const RecordedCall& call : mContext->calls) {
        if (call.method == method) {
            result.push_back(call);
        }
    }
    return result;
}

std::size_t RecordingDevice::CountCalls(DeviceMethod method) const
{
    return std::size_t(std::count_if(mContext->calls.begin(), mContext->calls.end(),
                                      [method](const RecordedCall& c) { return c.method == method; }));
}

void RecordingDevice::ClearCalls()
{
    // The shared log also holds the calls the device's resources recorded, so those are cleared
    // too.
    mContext->calls.clear();
}

int RecordingDevice::GetLiveResources() const
{
    // Read from the shared context the resources were created with.
    return mContext->liveResources;
}

bool RecordingDevice::IsInFrame() const
{
    // Begin and End set this flag even when they log a failure, and the destructor resets it.
    return mContext->inFrame;
}
