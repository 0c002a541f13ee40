#pragma once
// The Direct3D 9 rendering device: the actor the host creates as "Vl::OrrelD3d9::Device" and the
// universe binds as IDevice. It loads Direct3D 9 at run time, chooses the display mode and the
// back-buffer and depth-stencil formats, creates the Direct3D device, fills the capability
// record, runs the frame operations and hands out the device's resources.

#include "OrrelD3d9/DeviceState.h"

#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <memory>
#include <vector>

namespace Vl::OrrelD3d9 {

class Compiler;
class TextureManager;

class Device : public Vl::Core::Engine::Actor, public Vl::Orrel::Rendering::IDevice {
    VL_TYPE_DECLARATION(Device)
public:
    using DeviceCaps = Vl::Orrel::Rendering::DeviceCaps;
    using SurfaceDesc = Vl::Orrel::Rendering::SurfaceDesc;
    using WinHandle = Vl::Orrel::Rendering::WinHandle;

    // What Prepare records of one Direct3D adapter.
    struct AdapterRecord {
        D3DADAPTER_IDENTIFIER9 identifier{};
        D3DCAPS9 caps{};                    // of the adapter's HAL device
        HMONITOR monitor = nullptr;
        std::vector<D3DDISPLAYMODE> modes;  // X8R8G8B8, X1R5G5B5, R5G6B5, A2R10G10B10 modes
        D3DDISPLAYMODE desktopMode{};
    };

    // No Direct3D object, no device and no library until Initialize.
    Device();
    // Releases the device's objects, the Direct3D device and object, then the library.
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;
    // The device has no configuration keys; the chunk is not read.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The rendering contract. Frame operations before Initialize throw
    // Vl::Core::Debug::Exception; failed Direct3D calls are logged with code 2 and go on.
    const DeviceCaps& GetCaps() const override;
    // Sets Direct3D 9 up on adapter 0 and answers true. Throws "At least DirectX9 needs to be
    // installed.", "Unable to find d3d9.dll", "Unable to find entry point for Direct3D9",
    // "Unable to create Direct3D9 object,maybe DirectX 9 is not correctly installed." or
    // "Unable to create Direct3D9 device." (also when Direct3D reports no adapter); what was set
    // up before a throw stays until the device is destroyed.
    bool Initialize(SurfaceDesc& backBuffer, int refreshRate, WinHandle window,
                    bool windowed) override;
    // Frees the Direct3D 9 library handle, if one is held.
    void Shutdown() override;
    void Begin() override;
    void End() override;
    // Windowed devices record the back-buffer size (caps Width and Height follow); full-screen
    // devices ignore it. The Direct3D device is not reset.
    void Resize(int width, int height) override;
    // Fractions of the back buffer, truncated to whole pixels (negative results count as 0).
    void SetViewport(float x, float y, float width, float height) override;
    void Clear(bool color, bool depth, bool stencil) override;
    void Flip(bool flag) override;
    void SetState(State state, boost::any& value) override;
    // Draws with the active buffers in batches below MaxPrimitiveCount. Triangle-strip batches
    // hold an even number of primitives, so every batch after the first starts on an even
    // primitive and keeps the strip's winding.
    void Draw(int firstPrimitive, int primitiveCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> CreateTexture(const SurfaceDesc& desc,
                                                                       int kind,
                                                                       bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>
    Compile(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    Compile(const std::string& source, const std::string& backend,
            std::vector<std::string>& errors) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>
    CreateVertexBuffer(const boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>& decl,
                       int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>
    CreateVertexStream(const Vl::Orrel::Rendering::VertexElement& element,
                       int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>
    CreatePrimitiveBuffer(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type, int primitiveCount,
                          int indexBits, bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> CreateQuery(int type) override;

    // For the plug-in's resources: the state record they share with the device, the Direct3D
    // device (null before Initialize) and the adapter records.
    const std::shared_ptr<DeviceState>& GetState() const { return mState; }
    const Win32::ComPtr<IDirect3DDevice9>& GetD3DDevice() const { return mDevice; }
    const Win32::ComPtr<IDirect3D9>& GetDirect3D() const { return mDirect3D; }
    const std::vector<AdapterRecord>& GetAdapters() const { return mAdapters; }
    // The device's texture maker (null before Initialize).
    const std::shared_ptr<TextureManager>& GetTextureManager() const { return mTextures; }

private:
    void Prepare();
    D3DDISPLAYMODE FindMode(int adapter, SurfaceDesc& desc, int refreshRate, int multiSample,
                            bool windowed);
    D3DFORMAT FindBackbuffer(int adapter, SurfaceDesc& desc, int multiSample, bool windowed,
                             D3DFORMAT displayFormat);
    D3DFORMAT FindDepth(int adapter, int depthBits, int stencilBits, int multiSample,
                        bool windowed, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat);
    Win32::ComPtr<IDirect3DDevice9> CreateDevice(int adapter, WinHandle window, int multiSample,
                                                 const D3DDISPLAYMODE& mode,
                                                 D3DFORMAT backBuffer, D3DFORMAT depthStencil,
                                                 bool windowed);
    void ConvertDeviceCaps();
    void InitStates();
    // The Direct3D device for a frame operation; throws before Initialize.
    IDirect3DDevice9& Direct3D(const char* function) const;
    // One hardware draw of count primitives from primitive first; failures are reported for
    // the calling operation.
    void DrawBatch(D3DPRIMITIVETYPE type, long long first, int count, bool last,
                   const char* function);

    Win32::ComPtr<IDirect3D9> mDirect3D;
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    HMODULE mLibrary = nullptr;
    DeviceCaps mCaps;
    std::vector<AdapterRecord> mAdapters;
    std::shared_ptr<DeviceState> mState;
    // The program back end and the texture maker of the Direct3D device, made by Initialize.
    std::shared_ptr<Compiler> mCompiler;
    std::shared_ptr<TextureManager> mTextures;
};

class Device::DeviceType
    : public Vl::Core::Reflection::ClassType<Device, Vl::Core::Engine::Actor> {
public:
    DeviceType() { AddInterface<Vl::Orrel::Rendering::IDevice>(); }
};

} // namespace Vl::OrrelD3d9
