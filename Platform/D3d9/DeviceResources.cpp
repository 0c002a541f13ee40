// The device's factory calls: every resource is checked as the runtime checks it, then made in
// memory.

#include "D3d9/Device.h"

#include "D3d9/Adapter.h"
#include "D3d9/CubeTexture.h"
#include "D3d9/DeviceLog.h"
#include "D3d9/Formats.h"
#include "D3d9/IndexBuffer.h"
#include "D3d9/Query.h"
#include "D3d9/Shader.h"
#include "D3d9/Texture.h"
#include "D3d9/VertexBuffer.h"
#include "D3d9/VertexDeclaration.h"

#include <algorithm>

namespace D3d9 {
namespace {

// Usage bits a texture may carry; CheckTexture refuses any other bit.
constexpr DWORD TextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP;
// Usage bits accepted on vertex and index buffers; the two bits written by value carry their names
// in the comments beside them.
constexpr DWORD BufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC |
                               D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                               D3DUSAGE_POINTS | 0x80 /* RTPATCHES */ | 0x100 /* NPATCHES */;
// Kind values handed to CheckShaderTokens so it can tell vertex shader tokens from pixel shader
// tokens.
constexpr DWORD VertexShaderKind = 0xFFFE;
constexpr DWORD PixelShaderKind = 0xFFFF;

// The pools run upward from D3DPOOL_DEFAULT to D3DPOOL_SCRATCH in d3d9.h, so one comparison
// accepts all four.
bool ValidPool(D3DPOOL pool) { return pool <= D3DPOOL_SCRATCH; }

bool Listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// What a texture of the format, usage and pool may be, before its size is looked at. Answers the
// result code of a refusal, or S_OK; autoGen tells whether the levels generate themselves.
HRESULT CheckTexture(const AdapterDesc* adapter, D3DRESOURCETYPE type, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool, UINT levels, bool& autoGen)
{
    // Cleared first so that a refusal never leaves the caller's flag set.
    autoGen = false;
    if (!ValidPool(pool) || (usage & ~TextureUsages) || !Formats::IsKnown(format))
        return D3DERR_INVALIDCALL;
    // Render-target and depth-stencil textures exist only in the default pool.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // A dynamic resource cannot be managed; the buffer factories apply the same rule.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        // A generated chain is asked for with 0 or 1 levels. The system-memory pool takes no
        // generated levels.
        if (levels > 1 || pool == D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        // autoGen is true only when the adapter lists the format. Otherwise creation still goes
        // ahead, and the caller reports D3DOK_NOAUTOGEN.
        autoGen = adapter && Listed(adapter->AutoGenMipFormats, format);
    }
    // The scratch pool takes any format the stand-in can hold.
    if (pool != D3DPOOL_SCRATCH &&
        (!adapter ||
         !Adapter::Supports(*adapter, type, format, usage & ~D3DUSAGE_AUTOGENMIPMAP)))
        return D3DERR_INVALIDCALL;
    return S_OK;
}

// Whether a standalone surface of the size fits the device's memory. Nothing larger than the
// largest texture the caps allow is made: such a surface is refused as out of video memory, as
// a card runs out of it, before anything is allocated.
bool SurfaceFits(const D3DCAPS9& caps, UINT width, UINT height)
{
    // Only the caps bounds are compared. A surface within them is always made, whatever its byte
    // size.
    return width <= caps.MaxTextureWidth && height <= caps.MaxTextureHeight;
}

} // namespace

// Answers false when mAdapter names no adapter, so callers need no separate null check.
bool Device::FormatSupported(D3DRESOURCETYPE type, D3DFORMAT format, DWORD usage) const
{
    const AdapterDesc* adapter = Adapter::At(mAdapter);
    return adapter && Adapter::Supports(*adapter, type, format, usage);
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // Cleared before Logged runs, so an injected failure, which skips the body, still leaves the
    // out-pointer null.
    if (texture)
        *texture = nullptr;
    return Logged(DeviceMethod::CreateTexture, [&]() -> HRESULT {
        // The size is checked against the caps before format and pool, so an oversized texture
        // answers D3DERR_INVALIDCALL even when its format is also unsupported.
        if (!texture || sharedHandle || width == 0 || height == 0 ||
            width > mCaps.MaxTextureWidth || height > mCaps.MaxTextureHeight)
            return D3DERR_INVALIDCALL;
        bool autoGen = false;
        HRESULT check = CheckTexture(Adapter::At(mAdapter), D3DRTYPE_TEXTURE, usage, format, pool,
                                     levels, autoGen);
        if (FAILED(check))
            return check;
        UINT full = FullMipChain(width, height);
        // More levels than a full chain for the size is refused; 0 means a full chain.
        if (levels > full)
            return D3DERR_INVALIDCALL;
        // A format that cannot generate its levels gets one level and says so.
        bool noAutoGen = (usage & D3DUSAGE_AUTOGENMIPMAP) && !autoGen;
        // Three cases decide the level count. With autoGen, the full chain is stored. With
        // AUTOGENMIPMAP on a format the adapter cannot generate, one level is stored. Otherwise
        // the requested count is used, or the full chain for 0. For example, AUTOGENMIPMAP with
        // levels 0 on an unlisted format stores 1 level.
        UINT stored = autoGen ? full : noAutoGen ? 1 : (levels == 0 ? full : levels);
        *texture = new Texture(this, width, height, stored, usage, format, pool, autoGen);
        // D3DOK_NOAUTOGEN is a success code, so FAILED stays false for the caller and Leave logs
        // this code rather than D3D_OK.
        return noAutoGen ? D3DOK_NOAUTOGEN : D3D_OK;
    });
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                  HANDLE* sharedHandle)
{
    if (texture)
        *texture = nullptr;
    return Logged(DeviceMethod::CreateCubeTexture, [&]() -> HRESULT {
        // The edge is bounded by MaxTextureWidth alone, and the device must report cube map
        // support in its texture caps.
        if (!texture || sharedHandle || edgeLength == 0 || edgeLength > mCaps.MaxTextureWidth ||
            !(mCaps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
            return D3DERR_INVALIDCALL;
        bool autoGen = false;
        HRESULT check = CheckTexture(Adapter::At(mAdapter), D3DRTYPE_CUBETEXTURE, usage, format,
                                     pool, levels, autoGen);
        if (FAILED(check))
            return check;
        UINT full = FullMipChain(edgeLength, edgeLength);
        if (levels > full)
            return D3DERR_INVALIDCALL;
        bool noAutoGen = (usage & D3DUSAGE_AUTOGENMIPMAP) && !autoGen;
        // Chooses the level count exactly as CreateTexture does, with the edge length standing in
        // for both dimensions.
        UINT stored = autoGen ? full : noAutoGen ? 1 : (levels == 0 ? full : levels);
        *texture = new CubeTexture(this, edgeLength, stored, usage, format, pool, autoGen);
        return noAutoGen ? D3DOK_NOAUTOGEN : D3D_OK;
    });
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle)
{
    if (buffer)
        *buffer = nullptr;
    return Logged(DeviceMethod::CreateVertexBuffer, [&]() -> HRESULT {
        // Vertex buffers refuse the scratch pool and the dynamic plus managed pairing. The fvf is
        // passed through unchecked.
        if (!buffer || sharedHandle || length == 0 || (usage & ~BufferUsages) ||
            !ValidPool(pool) || pool == D3DPOOL_SCRATCH ||
            ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
            return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer(this, length, usage, fvf, pool);
        return D3D_OK;
    });
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle)
{
    if (buffer)
        *buffer = nullptr;
    return Logged(DeviceMethod::CreateIndexBuffer, [&]() -> HRESULT {
        if (!buffer || sharedHandle || length == 0 || (usage & ~BufferUsages) ||
            !ValidPool(pool) || pool == D3DPOOL_SCRATCH ||
            ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
            return D3DERR_INVALIDCALL;
        // The format is checked only after the shared buffer rules, so a bad pool or usage answers
        // first.
        if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
            return D3DERR_INVALIDCALL;
        // 32-bit indices need hardware that can address more than 16 bits of vertices.
        if (format == D3DFMT_INDEX32 && mCaps.MaxVertexIndex <= 0xFFFF)
            return D3DERR_INVALIDCALL;
        *buffer = new IndexBuffer(this, length, usage, format, pool);
        return D3D_OK;
    });
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                   IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    if (surface)
        *surface = nullptr;
    return Logged(DeviceMethod::CreateRenderTarget, [&]() -> HRESULT {
        const AdapterDesc* adapter = Adapter::At(mAdapter);
        // quality must be 0 here, whatever CheckDeviceMultiSampleType reports. A lockable target
        // cannot be multisampled.
        if (!surface || sharedHandle || width == 0 || height == 0 || !adapter ||
            !Formats::IsKnown(format) ||
            !FormatSupported(D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET) ||
            !Adapter::SupportsMultiSample(*adapter, multiSample) || quality != 0 ||
            (lockable && multiSample != D3DMULTISAMPLE_NONE))
            return D3DERR_INVALIDCALL;
        // Size is tested last, so malformed parameters still answer D3DERR_INVALIDCALL. Only a
        // well-formed request that is too large answers D3DERR_OUTOFVIDEOMEMORY.
        if (!SurfaceFits(mCaps, width, height))
            return D3DERR_OUTOFVIDEOMEMORY;
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                             multiSample, quality, width, height};
        *surface = Surface::CreateStandalone(this, desc, lockable != FALSE);
        return D3D_OK;
    });
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL,
                                          IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    if (surface)
        *surface = nullptr;
    return Logged(DeviceMethod::CreateDepthStencilSurface, [&]() -> HRESULT {
        const AdapterDesc* adapter = Adapter::At(mAdapter);
        // Only depth formats are accepted. The unnamed discard flag is ignored.
        if (!surface || sharedHandle || width == 0 || height == 0 || !adapter ||
            !Formats::IsDepth(format) ||
            !FormatSupported(D3DRTYPE_SURFACE, format, D3DUSAGE_DEPTHSTENCIL) ||
            !Adapter::SupportsMultiSample(*adapter, multiSample) || quality != 0)
            return D3DERR_INVALIDCALL;
        if (!SurfaceFits(mCaps, width, height))
            return D3DERR_OUTOFVIDEOMEMORY;
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                             multiSample, quality, width, height};
        *surface = Surface::CreateStandalone(this, desc, Formats::Layout(format).Lockable);
        return D3D_OK;
    });
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** declaration)
{
    if (declaration)
        *declaration = nullptr;
    return Logged(DeviceMethod::CreateVertexDeclaration, [&]() -> HRESULT {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        // The stream count passed on is the smaller of the caps value and StreamCount, which is
        // the size of the binding array in DeviceState. An empty result means the declaration was
        // refused.
        auto checked = CheckDeclaration(elements, std::min<DWORD>(mCaps.MaxStreams, StreamCount));
        if (checked.empty())
            return D3DERR_INVALIDCALL;
        *declaration = new VertexDeclaration(this, std::move(checked));
        return D3D_OK;
    });
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    if (shader)
        *shader = nullptr;
    return Logged(DeviceMethod::CreateVertexShader, [&]() -> HRESULT {
        // The tokens are checked before the out-pointer, but either failure answers the same
        // D3DERR_INVALIDCALL.
        auto tokens = CheckShaderTokens(function, VertexShaderKind, mCaps.VertexShaderVersion);
        if (!shader || tokens.empty())
            return D3DERR_INVALIDCALL;
        *shader = new VertexShader(this, nullptr, std::move(tokens));
        return D3D_OK;
    });
}

HRESULT Device::CreateVertexShader(std::shared_ptr<const ShaderCode> code,
                                   IDirect3DVertexShader9** shader)
{
    if (shader)
        *shader = nullptr;
    // Overload for already compiled code: it checks only for null and stores no token list.
    return Logged(DeviceMethod::CreateVertexShader, [&]() -> HRESULT {
        if (!shader || !code)
            return D3DERR_INVALIDCALL;
        *shader = new VertexShader(this, std::move(code), {});
        return D3D_OK;
    });
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    if (shader)
        *shader = nullptr;
    return Logged(DeviceMethod::CreatePixelShader, [&]() -> HRESULT {
        auto tokens = CheckShaderTokens(function, PixelShaderKind, mCaps.PixelShaderVersion);
        // The pixel stage must report at least version 1.1.
        if (!shader || tokens.empty() || mCaps.PixelShaderVersion < D3DPS_VERSION(1, 1))
            return D3DERR_INVALIDCALL;
        *shader = new PixelShader(this, nullptr, std::move(tokens));
        return D3D_OK;
    });
}

HRESULT Device::CreatePixelShader(std::shared_ptr<const ShaderCode> code,
                                  IDirect3DPixelShader9** shader)
{
    if (shader)
        *shader = nullptr;
    return Logged(DeviceMethod::CreatePixelShader, [&]() -> HRESULT {
        // A device without a programmable pixel stage takes no pixel shader.
        if (!shader || !code || mCaps.PixelShaderVersion < D3DPS_VERSION(1, 1))
            return D3DERR_INVALIDCALL;
        *shader = new PixelShader(this, std::move(code), {});
        return D3D_OK;
    });
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    if (query)
        *query = nullptr;
    return Logged(DeviceMethod::CreateQuery, [&]() -> HRESULT {
        const AdapterDesc* adapter = Adapter::At(mAdapter);
        // A device whose adapter is gone is treated as having no query support.
        QueryMode mode = adapter ? adapter->Queries : QueryMode::None;
        // Only occlusion queries exist. Any other type answers D3DERR_NOTAVAILABLE, even when the
        // out-pointer is null.
        if (type != D3DQUERYTYPE_OCCLUSION || mode == QueryMode::None)
            return D3DERR_NOTAVAILABLE;
        // A null out-pointer only asks whether the type is supported.
        if (!query)
            return D3D_OK;
        *query = new Query(*this, mode);
        return D3D_OK;
    });
}

} // namespace D3d9
