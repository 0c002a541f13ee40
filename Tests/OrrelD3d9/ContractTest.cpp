// The rendering contract suite on the Direct3D 9 device, over the software Direct3D stand-in.

#include "Support/DeviceContract.h"

#include "OrrelD3d9/Device.h"

#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Drawing/PixelFormat.h"

#include "D3d9/Adapter.h"
#include "D3d9/Device.h"
#include "D3d9/Surface.h"
#include "Win32/WindowRegistry.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Vl::Orrel::Rendering;

// Uses every parameter kind the suite asks for, so that each is exported.
constexpr const char* TestProgram = R"(
float Scale;
float4 Tint;
float4x4 Bones[60];
sampler2D Diffuse;

struct Output {
    float4 position : POSITION;
    float4 color : COLOR0;
};

Output main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    Output output;
    output.position = mul(Bones[0], position) * Scale;
    output.color = Tint * tex2D(Diffuse, uv);
    return output;
}
)";

class D3d9DeviceFactory : public Vl::TestSupport::DeviceContractFactory {
public:
    boost::intrusive_ptr<IDevice> Create() override
    {
        return Make(D3d9::QueryMode::AtOnce);
    }
    boost::intrusive_ptr<IDevice> CreateWithoutQueries() override
    {
        return Make(D3d9::QueryMode::None);
    }

    std::vector<Vl::TestSupport::DrawBatch> GetBatches(IDevice& device) override
    {
        std::vector<Vl::TestSupport::DrawBatch> batches;
        for (const D3d9::DrawCall& draw : Standin(device).Draws()) {
            // Indexed draws start at an index: back to the primitive it begins.
            int first = int(draw.Start);
            // An indexed triangle list starting at index 6 gives first = 2, and an indexed line
            // list at index 10 gives 5. Strips and non-indexed draws keep Start unchanged.
            if (draw.Indexed && draw.Type == D3DPT_TRIANGLELIST) first /= 3;
            if (draw.Indexed && draw.Type == D3DPT_LINELIST) first /= 2;
            batches.push_back({first, int(draw.PrimitiveCount)});
        }
        return batches;
    }

    std::uint32_t ReadPixel(IDevice& device, int x, int y) override
    {
        Win32::ComPtr<IDirect3DSurface9> surface;
        if (Standin(device).GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                          surface.ReleaseAndGetAddressOf()) != D3D_OK) {
            ADD_FAILURE() << "no back buffer";
            return 0;
        }
        auto* back = dynamic_cast<D3d9::Surface*>(surface.Get());
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, back->Bits() + std::size_t(y) * back->Pitch() + std::size_t(x) * 4, 4);
        // An X8R8G8B8 back buffer shows opaque pixels whatever its unused byte holds.
        return back->Desc().Format == D3DFMT_X8R8G8B8 ? pixel | 0xFF000000u : pixel;
    }

    int GetPresentCount(IDevice& device) override
    {
        return Standin(device).LastPresented().Number;
    }

    // Reads the copy kept of the last presented frame, not the live back buffer. An offset whose 4
    // bytes would pass the end of the copied pixels fails the test and yields 0.
    std::uint32_t ReadPresentedPixel(IDevice& device, int x, int y) override
    {
        const D3d9::PresentedFrame& frame = Standin(device).LastPresented();
        const std::size_t at = std::size_t(y) * frame.Pitch + std::size_t(x) * 4;
        if (at + 4 > frame.Pixels.size()) {
            ADD_FAILURE() << "no presented pixel at " << x << ", " << y;
            return 0;
        }
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, frame.Pixels.data() + at, 4);
        return frame.Format == D3DFMT_X8R8G8B8 ? pixel | 0xFF000000u : pixel;
    }

    // The planes whose bit D3DRS_CLIPPLANEENABLE holds, read back from the device.
    std::vector<std::array<float, 4>> GetEnabledClipPlanes(IDevice& device) override
    {
        D3d9::Device& standin = Standin(device);
        DWORD mask = 0;
        EXPECT_EQ(standin.GetRenderState(D3DRS_CLIPPLANEENABLE, &mask), D3D_OK);
        std::vector<std::array<float, 4>> enabled;
        // Walks the 32 mask bits from low to high, so a mask of 0x5 returns plane 0 and then plane
        // 2. Each plane starts zeroed and is appended even when GetClipPlane fails.
        for (DWORD i = 0; i < 32; ++i) {
            if ((mask & (DWORD(1) << i)) == 0) continue;
            std::array<float, 4> plane{};
            EXPECT_EQ(standin.GetClipPlane(i, plane.data()), D3D_OK) << "plane " << i;
            enabled.push_back(plane);
        }
        return enabled;
    }

    // Compiles the one shared program for either stage, choosing the CGVERTEX or CGFRAGMENT
    // profile from the type. Each compile error becomes its own test failure, and the program is
    // returned as Compile gave it.
    boost::intrusive_ptr<IProgram> CompileTestProgram(IDevice& device, IProgram::Type type) override
    {
        std::vector<std::string> errors;
        boost::intrusive_ptr<IProgram> program = device.Compile(
            std::string(TestProgram), type == IProgram::Type::Vertex ? "CGVERTEX" : "CGFRAGMENT",
            errors);
        for (const std::string& error : errors) {
            ADD_FAILURE() << error;
        }
        return program;
    }

private:
    // The reference cast throws std::bad_cast when the device is not a Direct3D 9 plug-in device.
    static D3d9::Device& Standin(IDevice& device)
    {
        auto& d3d9 = dynamic_cast<Vl::OrrelD3d9::Device&>(device);
        return *dynamic_cast<D3d9::Device*>(d3d9.GetD3DDevice().Get());
    }

    boost::intrusive_ptr<IDevice> Make(D3d9::QueryMode queries)
    {
        D3d9::AdapterDesc& adapter = D3d9::Adapter::Config().Adapters.at(0);
        // Small limits, so the suite's buffers at and past them stay small; 32-bit indices need
        // more than 0xFFFF vertices.
        adapter.Caps.MaxVertexIndex = 0x10000;
        adapter.Caps.MaxPrimitiveCount = 300;
        adapter.Caps.MaxStreams = 8;
        // The test program samples its texture in a vertex program: vertex shader 3.0.
        adapter.Caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
        adapter.Queries = queries;
        // Each device gets its own 64 x 48 window, kept in mWindows for as long as the factory
        // lives.
        mWindows.push_back(Win32::WindowRegistry::Create(64, 48));
        boost::intrusive_ptr<Vl::OrrelD3d9::Device> device(new Vl::OrrelD3d9::Device());
        // A 32-bit back buffer matching the window, with 24 depth and 8 stencil bits; the last two
        // Initialize arguments are the same ones DeviceFixture's InitializeWindowed passes.
        SurfaceDesc backBuffer;
        backBuffer.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00,
                                                           0x000000FF, 0xFF000000, 0x80000000);
        backBuffer.width = 64;
        backBuffer.height = 48;
        backBuffer.depthBits = 24;
        backBuffer.stencilBits = 8;
        device->Initialize(backBuffer, 60, mWindows.back(), true);
        return device;
    }

    std::vector<HWND> mWindows;
};

// The single factory that every instantiated contract test uses; it lives for the whole test run.
D3d9DeviceFactory factory;

} // namespace

// Runs every DeviceContractTest once against this factory, with test names from
// DeviceContractName.
INSTANTIATE_TEST_SUITE_P(OrrelD3d9, DeviceContractTest, ::testing::Values(&factory),
                         Vl::TestSupport::DeviceContractName());
