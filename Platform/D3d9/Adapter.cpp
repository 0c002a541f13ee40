/*
 * Builds the default adapter description and keeps the process-wide adapter configuration. The
 * query helpers each search one of the adapter's lists linearly and answer true only for an entry
 * listed as asked. Reset rebuilds the configuration and clears the device log and its pending
 * failures.
 */
#include "D3d9/Adapter.h"

#include <cstring>

namespace D3d9 {
namespace {

// Copies at most size - 1 characters and always writes the terminator, so a longer text is cut at
// the array's end; size must be at least 1.
void CopyText(char* target, std::size_t size, const char* text)
{
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}

D3DCAPS9 DefaultCaps()
{
    // Value-initialised, so every cap not set below is zero, meaning the feature is absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP;
    caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxPointSize = 256.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    caps.NumberOfAdaptersInGroup = 1;
    caps.NumSimultaneousRTs = 1;
    caps.PS20Caps.NumInstructionSlots = 96;
    caps.PS20Caps.NumTemps = 12;
    caps.VS20Caps.NumTemps = 12;
    return caps;
}

} // namespace

AdapterDesc Adapter::DefaultAdapter()
{
    // Zero-initialised, so identifier fields not written below, such as VendorId and DeviceId,
    // stay 0.
    AdapterDesc desc{};
    // The description must not look like a vendor the engine works around ("ati" in any word).
    CopyText(desc.Identifier.Driver, sizeof(desc.Identifier.Driver), "vld3d9.dll");
    CopyText(desc.Identifier.Description, sizeof(desc.Identifier.Description),
             "Vl Software Device");
    CopyText(desc.Identifier.DeviceName, sizeof(desc.Identifier.DeviceName), "\\\\.\\DISPLAY1");
    desc.Identifier.DriverVersion.QuadPart = 0x0006000E000A0000LL;
    desc.Identifier.WHQLLevel = 1;
    desc.Caps = DefaultCaps();
    desc.DesktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Two formats times four sizes times two refresh rates give 16 modes, ordered by format, then
    // size, then rate.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [width, height] : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768},
                                     {1280, 1024}})
            for (UINT rate : {60u, 75u})
                desc.Modes.push_back({width, height, rate, format});
    // An X8R8G8B8 display presents X8R8G8B8 or A8R8G8B8 back buffers, while an R5G6B5 display
    // presents only R5G6B5.
    desc.BackBuffers = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
                        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                        {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};

    // An entry allows any subset of its usage bits, so these masks are the most a format may ask
    // for.
    const DWORD textureUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_QUERY_FILTER;
    const DWORD targetUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    // Each of the three colour formats gets a texture entry and a cube texture entry with both
    // masks, plus a surface entry with the render-target mask only.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE})
            desc.Formats.push_back({type, format, textureUsage | targetUsage});
        desc.Formats.push_back({D3DRTYPE_SURFACE, format, targetUsage});
    }
    // These formats get only the texture mask, so Supports answers false for them when
    // D3DUSAGE_RENDERTARGET is asked.
    for (D3DFORMAT format : {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,
                             D3DFMT_L8, D3DFMT_A8L8, D3DFMT_V8U8, D3DFMT_Q8W8V8U8, D3DFMT_DXT1,
                             D3DFMT_DXT3, D3DFMT_DXT5})
        for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE})
            desc.Formats.push_back({type, format, textureUsage});
    // Half-float formats are listed as plain textures, not cube textures, with render-target usage
    // and post-pixel-shader blending but no automatic mips or filter query.
    for (D3DFORMAT format : {D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F}) {
        desc.Formats.push_back({D3DRTYPE_TEXTURE, format, D3DUSAGE_DYNAMIC | targetUsage});
        desc.Formats.push_back({D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET});
    }
    // Float formats may be render targets, but they are not listed for blending or filtering.
    for (D3DFORMAT format : {D3DFMT_R32F, D3DFMT_A32B32G32R32F}) {
        desc.Formats.push_back({D3DRTYPE_TEXTURE, format, D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET});
        desc.Formats.push_back({D3DRTYPE_SURFACE, format, D3DUSAGE_RENDERTARGET});
    }
    // Depth formats appear only as depth-stencil surfaces, never as textures.
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16_LOCKABLE})
        desc.Formats.push_back({D3DRTYPE_SURFACE, format, D3DUSAGE_DEPTHSTENCIL});
    desc.AutoGenMipFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    desc.MultiSampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    // Every one of the eight render-target formats matches each of the four depth formats, giving
    // 32 entries.
    for (D3DFORMAT target : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R16F,
                             D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_R32F,
                             D3DFMT_A32B32G32R32F})
        for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16_LOCKABLE})
            desc.DepthMatches.push_back({target, depth});
    desc.Queries = QueryMode::AtOnce;
    desc.HardwareVertexProcessing = true;
    desc.SoftwareVertexShaderVersion = D3DVS_VERSION(3, 0);
    desc.Monitor = reinterpret_cast<HMONITOR>(std::uintptr_t{0x10001});
    return desc;
}

AdapterConfig& Adapter::Config()
{
    // Built on the first call with the default adapter; tests edit the returned reference in
    // place, and later reads see those edits.
    static AdapterConfig config{{DefaultAdapter()}};
    return config;
}

const AdapterDesc* Adapter::At(UINT adapter)
{
    const auto& adapters = Config().Adapters;
    // Numbers at or past the count answer null; for example, adapter 1 is null in the default
    // single-adapter setup.
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

bool Adapter::Supports(const AdapterDesc& adapter, D3DRESOURCETYPE type, D3DFORMAT format,
                       DWORD usage)
{
    // An entry matches when its type and format are equal and every requested usage bit is among
    // its bits. For example, D3DUSAGE_RENDERTARGET on a DXT1 texture fails, and usage 0 matches
    // any listed entry.
    for (const FormatSupport& support : adapter.Formats)
        if (support.Type == type && support.Format == format && (usage & ~support.Usage) == 0)
            return true;
    return false;
}

bool Adapter::SupportsMultiSample(const AdapterDesc& adapter, D3DMULTISAMPLE_TYPE type)
{
    // D3DMULTISAMPLE_NONE is always supported without being listed.
    if (type == D3DMULTISAMPLE_NONE)
        return true;
    for (D3DMULTISAMPLE_TYPE supported : adapter.MultiSampleTypes)
        if (supported == type)
            return true;
    return false;
}

bool Adapter::DepthMatches(const AdapterDesc& adapter, D3DFORMAT renderTarget,
                           D3DFORMAT depthStencil)
{
    // The pair must appear exactly; a format is not implicitly matched with itself.
    for (const DepthMatch& match : adapter.DepthMatches)
        if (match.RenderTarget == renderTarget && match.DepthStencil == depthStencil)
            return true;
    return false;
}

bool Adapter::PresentsBackBuffer(const AdapterDesc& adapter, D3DFORMAT display,
                                 D3DFORMAT backBuffer)
{
    // For example, an R5G6B5 display with an X8R8G8B8 back buffer answers false in the default
    // setup.
    for (const BackBufferMatch& match : adapter.BackBuffers)
        if (match.Display == display && match.BackBuffer == backBuffer)
            return true;
    return false;
}

void Adapter::Reset()
{
    // Replaces the whole configuration, discarding test edits to every adapter, then empties the
    // log and drops pending failures.
    Config() = AdapterConfig{{DefaultAdapter()}};
    DeviceLog::Reset();
}

} // namespace D3d9
