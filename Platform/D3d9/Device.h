/*
 * Declares the Direct3D 9 device class and its accessors for the rasteriser and tests. Device.cpp
 * carries the state calls and DeviceDraw.cpp the frame calls. Both act on one DeviceState, which
 * the draws read, and on the surfaces the device owns. The draw list and the presented frame are
 * written by the frame calls and read through Draws and LastPresented. Queries hook into the pixel
 * counts through StartCounting and StopCounting. The free function VertexCountOf turns a primitive
 * count into vertices for both the draw checks and the draw records.
 */
#pragma once
// The device of the stand-in. It checks every call as strictly as the platform's runtime where
// the engine relies on it, keeps its state for the rasteriser (DeviceState), records the draws it
// accepted, clears its targets in memory and keeps the back buffer of each Present.

#include "D3d9/ComObject.h"
#include "D3d9/DeviceState.h"
#include "D3d9/Surface.h"
#include "D3d9/d3d9.h"

#include <memory>
#include <vector>

namespace D3d9 {

class Query;

// A COM object for IDirect3DDevice9 whose final release clears the bindings before destruction.
// Each interface method answers an HRESULT, and a refused call leaves the state unchanged.
class Device final : public ComObject<IDirect3DDevice9> {
public:
    // parameters: checked by the Direct3D object; caps: the adapter's, with the vertex shader
    // version of the chosen vertex processing.
    Device(IDirect3D9* direct3d, UINT adapter, HWND window, DWORD behavior,
           const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9& caps,
           const D3DDISPLAYMODE& displayMode);
    ~Device() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture,
                              HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                               IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                                      BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT CreateVertexShader(std::shared_ptr<const ShaderCode> code,
                               IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data,
                                     UINT vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                            UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT CreatePixelShader(std::shared_ptr<const ShaderCode> code,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data,
                                    UINT vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // For the rasteriser and for tests.
    const DeviceState& State() const { return mState; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return mParameters; }
    DWORD BehaviorFlags() const { return mBehavior; }
    // Draws accepted since the last Present.
    const std::vector<DrawCall>& Draws() const { return mDraws; }
    // Holds a copy of the first back buffer's bytes, taken at the last Present.
    const PresentedFrame& LastPresented() const { return mPresented; }
    // Pixels that passed the depth test; every query between its begin and end counts them.
    void AddVisiblePixels(DWORD pixels);
    // A query is added at most once. The list keeps raw pointers and does not count references.
    void StartCounting(Query* query);
    void StopCounting(Query* query);

protected:
    bool Offers(REFIID iid) const override;
    void OnFinalRelease() override;

private:
    // Accepts a draw only inside a scene with a declaration and target 0 bound. Every declared
    // element must fit its stream buffer for the vertices firstVertex .. firstVertex + vertexCount
    // - 1.
    HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT firstVertex,
                      UINT vertexCount) const;
    // Requires an unlocked index buffer covering the index range. Each index in it must lie in
    // [minVertexIndex, minVertexIndex + numVertices).
    HRESULT CheckIndices(INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                         UINT startIndex, UINT indexCount) const;
    bool FormatSupported(D3DRESOURCETYPE type, D3DFORMAT format, DWORD usage) const;
    void ResetState();
    void ClearBindings();
    Surface* Target(DWORD index) const;
    Surface* Depth() const;
    // Clips the rectangle to the surface and writes the clear values into its memory. Colour or
    // depth and stencil are chosen by the format.
    void FillRect(Surface& surface, const RECT& rect, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil);

    // Carries the reference the constructor takes. The destructor releases it.
    IDirect3D9* mDirect3D;
    UINT mAdapter;
    HWND mWindow;
    DWORD mBehavior;
    D3DPRESENT_PARAMETERS mParameters;
    D3DCAPS9 mCaps;
    D3DDISPLAYMODE mDisplayMode;
    // Owned by the device, never empty after construction. The first element is render target 0
    // after a reset and the source of each Present.
    std::vector<std::unique_ptr<Surface>> mBackBuffers;
    // Null unless the present parameters ask for an automatic depth surface.
    std::unique_ptr<Surface> mAutoDepthStencil;
    DeviceState mState;
    // Appended by each accepted draw, emptied by Present.
    std::vector<DrawCall> mDraws;
    PresentedFrame mPresented;
    // Queries currently counting visible pixels.
    std::vector<Query*> mCounting;
};

// The number of vertices a primitive count of the type uses (0 for an unknown type).
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount);

} // namespace D3d9
