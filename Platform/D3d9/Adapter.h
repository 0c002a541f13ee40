#pragma once
// The configurable adapter of the stand-in: what the Direct3D object reports (identifier, caps,
// display modes, format support, multisampling, depth matches, occlusion queries) and how device
// creation behaves. Tests change Adapter::Config() before or between calls; every call reads the
// configuration as it is at that moment, and a device copies the caps when it is created.
//
// The default is one adapter with vertex and pixel shader 2.0, a 1024 x 768 X8R8G8B8 desktop,
// the usual 32- and 16-bit formats, 2 and 4 samples, and occlusion queries answered at once.

#include "D3d9/DeviceLog.h"
#include "D3d9/d3d9.h"

#include <vector>

namespace D3d9 {

// How occlusion queries answer: not at all (CreateQuery says D3DERR_NOTAVAILABLE), as soon as
// they end, only after a GetData with D3DGETDATA_FLUSH, or never (GetData stays S_FALSE).
enum class QueryMode { None, AtOnce, AfterFlush, Never };

// The format is usable for the resource type with any subset of these usage bits.
struct FormatSupport {
    D3DRESOURCETYPE Type;
    D3DFORMAT Format;
    DWORD Usage;
};

// A back-buffer format that a display format can present.
struct BackBufferMatch {
    D3DFORMAT Display;
    D3DFORMAT BackBuffer;
};

// A depth-stencil format that works with a render-target format.
struct DepthMatch {
    D3DFORMAT RenderTarget;
    D3DFORMAT DepthStencil;
};

struct AdapterDesc {
    D3DADAPTER_IDENTIFIER9 Identifier;
    D3DCAPS9 Caps;
    D3DDISPLAYMODE DesktopMode;
    std::vector<D3DDISPLAYMODE> Modes;
    std::vector<BackBufferMatch> BackBuffers;
    std::vector<FormatSupport> Formats;
    // Formats whose textures generate their own mip levels (CheckDeviceFormat with
    // D3DUSAGE_AUTOGENMIPMAP answers D3D_OK; other supported formats answer D3DOK_NOAUTOGEN).
    std::vector<D3DFORMAT> AutoGenMipFormats;
    // Supported besides D3DMULTISAMPLE_NONE, for every render-target and depth format.
    std::vector<D3DMULTISAMPLE_TYPE> MultiSampleTypes;
    std::vector<DepthMatch> DepthMatches;
    QueryMode Queries;
    // False: CreateDevice with hardware or mixed vertex processing answers D3DERR_NOTAVAILABLE.
    bool HardwareVertexProcessing;
    // The vertex shader version a device with software vertex processing reports.
    DWORD SoftwareVertexShaderVersion;
    HMONITOR Monitor;
};

struct AdapterConfig {
    std::vector<AdapterDesc> Adapters;
};

class Adapter {
public:
    // The configuration every Direct3D object reads.
    static AdapterConfig& Config();
    // The default adapter, as one entry of Config().Adapters.
    static AdapterDesc DefaultAdapter();
    // Back to one default adapter, with an empty log and no pending failures.
    static void Reset();

    // The adapter with that number, or null.
    static const AdapterDesc* At(UINT adapter);
    // True when the adapter lists the format for the resource type with every bit of usage.
    static bool Supports(const AdapterDesc& adapter, D3DRESOURCETYPE type, D3DFORMAT format,
                         DWORD usage);
    static bool SupportsMultiSample(const AdapterDesc& adapter, D3DMULTISAMPLE_TYPE type);
    static bool DepthMatches(const AdapterDesc& adapter, D3DFORMAT renderTarget,
                             D3DFORMAT depthStencil);
    static bool PresentsBackBuffer(const AdapterDesc& adapter, D3DFORMAT display,
                                   D3DFORMAT backBuffer);

    static void FailNext(DeviceMethod method, HRESULT result, int count = 1)
    {
        DeviceLog::FailNext(method, result, count);
    }
    static void FailNext(Direct3DMethod method, HRESULT result, int count = 1)
    {
        DeviceLog::FailNext(method, result, count);
    }
};

} // namespace D3d9
