/*
 * Implements the device's state calls: it builds the back buffers and the optional automatic
 * depth-stencil surface, and keeps every binding, render state, sampler state, shader constant,
 * clip plane and the viewport in mState for the rasteriser. Each public method runs its body
 * through Logged, which takes the method's enum tag and returns the body's HRESULT. Setters check
 * their arguments, and for objects also the owning device, through Bind. Getters give the caller a
 * counted reference through HandOut. ResetState fills the defaults and needs the back buffers
 * built first. The occlusion queries that register through StartCounting receive the pixels each
 * draw makes visible.
 */
#include "D3d9/Device.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Formats.h"
#include "D3d9/Query.h"
#include "D3d9/Resource.h"

#include <algorithm>
#include <cstring>

namespace D3d9 {

// The interface id that Offers compares against, so that queries for this device's interface
// succeed.
inline constexpr IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD,
                                             {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};

namespace {

// Pixel shader constant registers: 224 from pixel shader 3.0 on, 32 below.
UINT PixelConstantCount(const D3DCAPS9& caps)
{
    // D3DSHADER_VERSION_MAJOR takes the major number from the packed version word, so a caps
    // version of 3.0 or above gives 224 registers and 2.0 gives 32. ResetState sizes
    // PixelConstants by this.
    return D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) >= 3 ? 224 : 32;
}

// The slot of a sampler number: pixel samplers 0..15, vertex texture samplers after them.
int SamplerSlot(DWORD sampler)
{
    // Pixel sampler numbers map to the slot of the same number. The range check below then puts
    // the four vertex texture samplers in slots 16..19, so D3DVERTEXTEXTURESAMPLER2 gives 18.
    if (sampler < 16)
        return static_cast<int>(sampler);
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(16 + sampler - D3DVERTEXTEXTURESAMPLER0);
    // Numbers from 16 up to just below D3DVERTEXTEXTURESAMPLER0, and those past
    // D3DVERTEXTEXTURESAMPLER3, have no slot. Every caller then answers D3DERR_INVALIDCALL.
    return -1;
}

// The object belongs to this device (or is null): objects of another device are refused.
template <class T>
bool OwnedBy(T* object, IDirect3DDevice9* device)
{
    // Null counts as owned, so the Set calls that pass null unbind a slot instead of failing.
    if (!object)
        return true;
    // A Surface of this library answers through Owner(). Any other object is asked through the COM
    // GetDevice call instead.
    if (auto* surface = dynamic_cast<Surface*>(object))
        return surface->Owner() == device;
    IDirect3DDevice9* owner = nullptr;
    if (FAILED(object->GetDevice(&owner)))
        return false;
    // GetDevice returns the device with a reference added, so it is released here at once. After
    // that, only the pointer value is compared.
    owner->Release();
    return owner == device;
}

// Hands out one public reference to a bound object (null stays null).
template <class T>
HRESULT HandOut(T* object, T** out)
{
    // A null out pointer is refused before anything is written. A bound null is handed out as null
    // with D3D_OK.
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = object;
    // The caller receives its own reference, which it must Release. The binding keeps its own
    // hold.
    if (object)
        object->AddRef();
    return D3D_OK;
}

// Binds object into slot only if it belongs to device and the slot's Set accepts it. On any
// refusal the call answers D3DERR_INVALIDCALL, and the shown callers add no other change.
template <class T>
HRESULT Bind(Bound<T>& slot, T* object, IDirect3DDevice9* device)
{
    if (!OwnedBy(object, device) || !slot.Set(object))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Render states are DWORDs, so float-valued states keep the float's bit pattern: 1.0f gives
// 0x3F800000. memcpy copies the bits without breaking aliasing rules.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

// Gives the number of vertices (or indices, for indexed draws) that primitiveCount primitives
// consume. For example, 4 triangles in a list need 12, a strip or fan of 4 triangles needs 6, and
// a strip of 3 lines needs 4.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return 2 * primitiveCount;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return 3 * primitiveCount;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    // An unknown type gives 0, which CheckDraw refuses as an empty draw.
    default: return 0;
    }
}

Device::Device(IDirect3D9* direct3d, UINT adapter, HWND window, DWORD behavior,
               const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps,
               const D3DDISPLAYMODE& displayMode)
    : ComObject(ObjectKind::Device), mDirect3D(direct3d), mAdapter(adapter), mWindow(window),
      mBehavior(behavior), mParameters(parameters), mCaps(caps), mDisplayMode(displayMode)
{
    // Holds a reference on the Direct3D object for the device's lifetime. The destructor releases
    // it.
    mDirect3D->AddRef();
    // Back buffers can be locked only when asked for (D3DPRESENTFLAG_LOCKABLE_BACKBUFFER).
    bool lockable = (parameters.Flags & 1) && parameters.MultiSampleType == D3DMULTISAMPLE_NONE;
    // Every back buffer has the size, format and multisampling of the present parameters. The
    // first one becomes render target 0 in ResetState and is what Present copies.
    for (UINT i = 0; i < parameters.BackBufferCount; ++i) {
        D3DSURFACE_DESC desc{parameters.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                             D3DPOOL_DEFAULT, parameters.MultiSampleType,
                             parameters.MultiSampleQuality, parameters.BackBufferWidth,
                             parameters.BackBufferHeight};
        mBackBuffers.push_back(std::make_unique<Surface>(this, desc, lockable, this));
    }
    // Whether the automatic depth surface is lockable follows the format's layout, not any present
    // flag.
    if (parameters.EnableAutoDepthStencil) {
        D3DSURFACE_DESC desc{parameters.AutoDepthStencilFormat, D3DRTYPE_SURFACE,
                             D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, parameters.MultiSampleType,
                             parameters.MultiSampleQuality, parameters.BackBufferWidth,
                             parameters.BackBufferHeight};
        mAutoDepthStencil = std::make_unique<Surface>(
            this, desc, Formats::Layout(desc.Format).Lockable, this);
    }
    // Must run after the surfaces exist, because it binds the first back buffer and the automatic
    // depth surface. It also sets Z enable by whether that depth surface exists.
    ResetState();
}

// The surfaces belong to the device through unique_ptr. Clearing them before releasing mDirect3D
// keeps the Direct3D object alive while they are destroyed.
Device::~Device()
{
    // Bindings were dropped by OnFinalRelease; what is left are the device's own surfaces.
    mBackBuffers.clear();
    mAutoDepthStencil.reset();
    mDirect3D->Release();
}

bool Device::Offers(REFIID iid) const { return iid == IID_IDirect3DDevice9; }

// Called when the last public reference goes. Emptying the slots here drops the bindings while the
// device is still whole, before its destructor runs.
void Device::OnFinalRelease() { ClearBindings(); }

void Device::ClearBindings()
{
    for (auto& texture : mState.Textures)
        texture.Set(nullptr);
    for (auto& stream : mState.Streams)
        stream.Buffer.Set(nullptr);
    mState.Indices.Set(nullptr);
    mState.Declaration.Set(nullptr);
    mState.VertexShader.Set(nullptr);
    mState.PixelShader.Set(nullptr);
    for (auto& target : mState.RenderTargets)
        target.Set(nullptr);
    mState.DepthStencil.Set(nullptr);
}

void Device::ResetState()
{
    auto& rs = mState.RenderStates;
    // Every render state starts at 0. The lines below set only those whose default differs from 0.
    rs.fill(0);
    rs[D3DRS_ZENABLE] = mAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    for (D3DRENDERSTATETYPE op : {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,
                                  D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL,
                                  D3DRS_CCW_STENCILPASS})
        rs[op] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    for (DWORD state = 190; state <= 192; ++state) // D3DRS_COLORWRITEENABLE1..3
        rs[state] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    // Each sampler slot, including the four vertex texture slots, starts with wrap addressing,
    // point filtering, no mip filtering and an anisotropy of 1.
    for (auto& sampler : mState.SamplerStates) {
        sampler.fill(0);
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] =
            D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // The constant banks and clip planes are sized from the caps. The constant setters and
    // getters, and the clip plane calls, refuse indices past these sizes.
    mState.VertexConstants.assign(mCaps.MaxVertexShaderConst, {0, 0, 0, 0});
    mState.PixelConstants.assign(PixelConstantCount(mCaps), {0, 0, 0, 0});
    mState.ClipPlanes.assign(mCaps.MaxUserClipPlanes, {0, 0, 0, 0});
    mState.RenderTargets[0].Set(mBackBuffers.front().get());
    mState.DepthStencil.Set(mAutoDepthStencil.get());
    // The viewport covers the whole back buffer with the full depth range 0..1.
    mState.Viewport = {0, 0, mParameters.BackBufferWidth, mParameters.BackBufferHeight, 0.0f, 1.0f};
}

Surface* Device::Target(DWORD index) const
{
    // Only the indices 0..RenderTargetCount-1 may be passed, because the array is indexed with no
    // check. The result is null for an unbound slot.
    return static_cast<Surface*>(mState.RenderTargets[index].Get());
}

Surface* Device::Depth() const { return static_cast<Surface*>(mState.DepthStencil.Get()); }

HRESULT Device::TestCooperativeLevel()
{
    // Always answers D3D_OK.
    return Logged(DeviceMethod::TestCooperativeLevel, [] { return D3D_OK; });
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3d)
{
    return Logged(DeviceMethod::GetDirect3D, [&] { return HandOut(mDirect3D, direct3d); });
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    return Logged(DeviceMethod::GetDeviceCaps, [&] {
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = mCaps;
        return D3D_OK;
    });
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    return Logged(DeviceMethod::GetDisplayMode, [&] {
        // Only swap chain 0 exists.
        if (swapChain != 0 || !mode)
            return D3DERR_INVALIDCALL;
        *mode = mDisplayMode;
        return D3D_OK;
    });
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** surface)
{
    return Logged(DeviceMethod::GetBackBuffer, [&]() -> HRESULT {
        // Only mono back buffers of swap chain 0 are offered. The index must be below the number
        // built from BackBufferCount.
        if (swapChain != 0 || backBuffer >= mBackBuffers.size() ||
            type != D3DBACKBUFFER_TYPE_MONO || !surface)
            return D3DERR_INVALIDCALL;
        return HandOut<IDirect3DSurface9>(mBackBuffers[backBuffer].get(), surface);
    });
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    return Logged(DeviceMethod::SetRenderTarget, [&]() -> HRESULT {
        // The index must be within both the caps' simultaneous target count and the state array.
        // Target 0 can never be unbound, so a null for index 0 is refused.
        if (index >= std::min<DWORD>(mCaps.NumSimultaneousRTs, RenderTargetCount) ||
            (index == 0 && !surface))
            return D3DERR_INVALIDCALL;
        // Only this library's surfaces created with D3DUSAGE_RENDERTARGET may be bound. Textures'
        // levels or depth surfaces of the wrong usage are refused before the binding changes.
        auto* target = dynamic_cast<Surface*>(surface);
        if (surface && (!target || !(target->Desc().Usage & D3DUSAGE_RENDERTARGET)))
            return D3DERR_INVALIDCALL;
        if (FAILED(Bind(mState.RenderTargets[index], surface, this)))
            return D3DERR_INVALIDCALL;
        // A new first target takes the whole of the target as viewport.
        if (index == 0)
            mState.Viewport = {0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
        return D3D_OK;
    });
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    return Logged(DeviceMethod::GetRenderTarget, [&]() -> HRESULT {
        if (!surface || index >= RenderTargetCount)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (!mState.RenderTargets[index].Get())
            return D3DERR_NOTFOUND;
        return HandOut(mState.RenderTargets[index].Get(), surface);
    });
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    return Logged(DeviceMethod::SetDepthStencilSurface, [&]() -> HRESULT {
        auto* depth = dynamic_cast<Surface*>(surface);
        // Null unbinds the depth surface. Any non-null surface must carry D3DUSAGE_DEPTHSTENCIL.
        if (surface && (!depth || !(depth->Desc().Usage & D3DUSAGE_DEPTHSTENCIL)))
            return D3DERR_INVALIDCALL;
        return Bind(mState.DepthStencil, surface, this);
    });
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    return Logged(DeviceMethod::GetDepthStencilSurface, [&]() -> HRESULT {
        if (!surface)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (!mState.DepthStencil.Get())
            return D3DERR_NOTFOUND;
        return HandOut(mState.DepthStencil.Get(), surface);
    });
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    return Logged(DeviceMethod::SetViewport, [&] {
        Surface* target = Target(0);
        // The sums are taken in 64 bits so that X plus Width cannot wrap. In 32 bits, X =
        // 0xFFFFFFFF with Width 2 would wrap to 1 and pass. The negated comparisons also refuse
        // NaN depths, since NaN fails both >= and <=. A viewport of zero width or height, or one
        // with no target 0, is refused.
        if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
            std::uint64_t{viewport->X} + viewport->Width > target->Desc().Width ||
            std::uint64_t{viewport->Y} + viewport->Height > target->Desc().Height ||
            !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
            !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
            return D3DERR_INVALIDCALL;
        mState.Viewport = *viewport;
        return D3D_OK;
    });
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    return Logged(DeviceMethod::GetViewport, [&] {
        if (!viewport)
            return D3DERR_INVALIDCALL;
        *viewport = mState.Viewport;
        return D3D_OK;
    });
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane)
{
    return Logged(DeviceMethod::SetClipPlane, [&] {
        // The plane must point at four floats. The index is bounded by the MaxUserClipPlanes count
        // that ResetState used.
        if (!plane || index >= mState.ClipPlanes.size())
            return D3DERR_INVALIDCALL;
        std::copy(plane, plane + 4, mState.ClipPlanes[index].begin());
        return D3D_OK;
    });
}

HRESULT Device::GetClipPlane(DWORD index, float* plane)
{
    return Logged(DeviceMethod::GetClipPlane, [&] {
        if (!plane || index >= mState.ClipPlanes.size())
            return D3DERR_INVALIDCALL;
        std::copy(mState.ClipPlanes[index].begin(), mState.ClipPlanes[index].end(), plane);
        return D3D_OK;
    });
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return Logged(DeviceMethod::SetRenderState, [&] {
        // D3DRS_COUNT bounds the array index. Any value is stored unchecked.
        if (state >= D3DRS_COUNT)
            return D3DERR_INVALIDCALL;
        mState.RenderStates[state] = value;
        return D3D_OK;
    });
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    return Logged(DeviceMethod::GetRenderState, [&] {
        if (!value || state >= D3DRS_COUNT)
            return D3DERR_INVALIDCALL;
        *value = mState.RenderStates[state];
        return D3D_OK;
    });
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    return Logged(DeviceMethod::GetTexture, [&]() -> HRESULT {
        // Both texture calls map the stage through SamplerSlot, so the vertex texture samplers
        // reach slots 16..19.
        int slot = SamplerSlot(stage);
        if (slot < 0)
            return D3DERR_INVALIDCALL;
        return HandOut(mState.Textures[slot].Get(), texture);
    });
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return Logged(DeviceMethod::SetTexture, [&]() -> HRESULT {
        int slot = SamplerSlot(stage);
        if (slot < 0)
            return D3DERR_INVALIDCALL;
        return Bind(mState.Textures[slot], texture, this);
    });
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    return Logged(DeviceMethod::GetSamplerState, [&] {
        int slot = SamplerSlot(sampler);
        // Sampler state types start at 1, so type 0 is refused. The arrays are indexed by the type
        // directly, which leaves entry 0 unused.
        if (slot < 0 || !value || type == 0 || type >= D3DSAMP_COUNT)
            return D3DERR_INVALIDCALL;
        *value = mState.SamplerStates[slot][type];
        return D3D_OK;
    });
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return Logged(DeviceMethod::SetSamplerState, [&] {
        int slot = SamplerSlot(sampler);
        if (slot < 0 || type == 0 || type >= D3DSAMP_COUNT)
            return D3DERR_INVALIDCALL;
        mState.SamplerStates[slot][type] = value;
        return D3D_OK;
    });
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    return Logged(DeviceMethod::SetVertexDeclaration,
                  [&] { return Bind(mState.Declaration, declaration, this); });
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    return Logged(DeviceMethod::GetVertexDeclaration,
                  [&] { return HandOut(mState.Declaration.Get(), declaration); });
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    return Logged(DeviceMethod::SetVertexShader,
                  [&] { return Bind(mState.VertexShader, shader, this); });
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
{
    return Logged(DeviceMethod::GetVertexShader,
                  [&] { return HandOut(mState.VertexShader.Get(), shader); });
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    return Logged(DeviceMethod::SetPixelShader,
                  [&] { return Bind(mState.PixelShader, shader, this); });
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
{
    return Logged(DeviceMethod::GetPixelShader,
                  [&] { return HandOut(mState.PixelShader.Get(), shader); });
}

namespace {

// Each register holds four floats, so data must hold 4 * count floats. The 64-bit sum stops start
// + count from wrapping. With 256 registers, start 250 and count 10 are refused (260 > 256), while
// count 0 at start 256 is accepted and copies nothing.
HRESULT CopyConstants(std::vector<std::array<float, 4>>& registers, UINT start, const float* data,
                      UINT count)
{
    if (!data || std::uint64_t{start} + count > registers.size())
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i)
        std::copy(data + 4 * i, data + 4 * i + 4, registers[start + i].begin());
    return D3D_OK;
}

// Reads back with the same bounds rule as CopyConstants, writing 4 * count floats to data.
HRESULT ReadConstants(const std::vector<std::array<float, 4>>& registers, UINT start, float* data,
                      UINT count)
{
    if (!data || std::uint64_t{start} + count > registers.size())
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i)
        std::copy(registers[start + i].begin(), registers[start + i].end(), data + 4 * i);
    return D3D_OK;
}

} // namespace

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count)
{
    return Logged(DeviceMethod::SetVertexShaderConstantF, [&] {
        return CopyConstants(mState.VertexConstants, startRegister, data, count);
    });
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* data, UINT count)
{
    return Logged(DeviceMethod::GetVertexShaderConstantF, [&] {
        return ReadConstants(mState.VertexConstants, startRegister, data, count);
    });
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count)
{
    return Logged(DeviceMethod::SetPixelShaderConstantF, [&] {
        return CopyConstants(mState.PixelConstants, startRegister, data, count);
    });
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* data, UINT count)
{
    return Logged(DeviceMethod::GetPixelShaderConstantF, [&] {
        return ReadConstants(mState.PixelConstants, startRegister, data, count);
    });
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                UINT stride)
{
    return Logged(DeviceMethod::SetStreamSource, [&]() -> HRESULT {
        // The stream must be below both the caps' stream count and the state array. The offset
        // must be a multiple of 4, and the stride no larger than the caps allow.
        if (stream >= std::min<DWORD>(mCaps.MaxStreams, StreamCount) || offset % 4 != 0 ||
            stride > mCaps.MaxStreamStride)
            return D3DERR_INVALIDCALL;
        // A nonzero offset needs D3DDEVCAPS2_STREAMOFFSET in the caps.
        if (offset != 0 && !(mCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET))
            return D3DERR_INVALIDCALL;
        StreamBinding& binding = mState.Streams[stream];
        // When the binding is refused, the earlier buffer, offset and stride all stay as they
        // were.
        if (FAILED(Bind(binding.Buffer, buffer, this)))
            return D3DERR_INVALIDCALL;
        // Unbinding zeroes offset and stride, so an empty stream always reads back as 0 and 0.
        binding.Offset = buffer ? offset : 0;
        binding.Stride = buffer ? stride : 0;
        return D3D_OK;
    });
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                UINT* stride)
{
    return Logged(DeviceMethod::GetStreamSource, [&]() -> HRESULT {
        // Offset and stride are written before HandOut checks the buffer pointer. A null buffer
        // pointer therefore still fills them before D3DERR_INVALIDCALL comes back.
        if (stream >= StreamCount || !offset || !stride)
            return D3DERR_INVALIDCALL;
        *offset = mState.Streams[stream].Offset;
        *stride = mState.Streams[stream].Stride;
        return HandOut(mState.Streams[stream].Buffer.Get(), buffer);
    });
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices)
{
    return Logged(DeviceMethod::SetIndices, [&] { return Bind(mState.Indices, indices, this); });
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices)
{
    return Logged(DeviceMethod::GetIndices,
                  [&] { return HandOut(mState.Indices.Get(), indices); });
}

void Device::AddVisiblePixels(DWORD pixels)
{
    // Every registered query receives the same count. Draws call this with what the rasteriser
    // reports.
    for (Query* query : mCounting)
        query->AddPixels(pixels);
}

void Device::StartCounting(Query* query)
{
    // Registering a query twice keeps one entry, so its pixels are not counted twice.
    if (std::find(mCounting.begin(), mCounting.end(), query) == mCounting.end())
        mCounting.push_back(query);
}

void Device::StopCounting(Query* query)
{
    // Removes the query if present. Stopping a query that was never started changes nothing.
    mCounting.erase(std::remove(mCounting.begin(), mCounting.end(), query), mCounting.end());
}

} // namespace D3d9
