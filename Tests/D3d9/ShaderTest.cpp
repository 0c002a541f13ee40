/*
 * Tests how the device's shader objects hold ShaderCode through shared_ptr and which inputs
 * creation refuses. CountedCode counts its live instances in a caller's int, which shows when the
 * device lets its code go.
 */
#include "DeviceFixture.h"

#include "D3d9/ShaderCode.h"

namespace {

using Win32::ComPtr;

using ShaderTest = DeviceFixture;

// The referenced counter rises on construction and falls on destruction, so it always equals the
// number of live instances.
class CountedCode : public D3d9::ShaderCode {
public:
    explicit CountedCode(int& alive) : mAlive(alive) { ++mAlive; }
    ~CountedCode() override { --mAlive; }

private:
    int& mAlive;
};

TEST_F(ShaderTest, ShaderObjectKeepsItsCodeWhileItLives)
{
    int alive = 0;
    ComPtr<IDirect3DVertexShader9> shader;
    {
        // The local shared_ptr dies at the end of this block, so an alive count of 1 afterwards
        // means the shader object holds its own reference.
        auto code = std::make_shared<CountedCode>(alive);
        ASSERT_EQ(D3D_OK, device->CreateVertexShader(code, shader.ReleaseAndGetAddressOf()));
    }
    EXPECT_EQ(1, alive);
    ASSERT_NE(nullptr, shader->GetCode());
    ASSERT_EQ(D3D_OK, device->SetVertexShader(shader.Get()));
    // With the last ComPtr gone, only the device's binding still holds the shader. Binding nullptr
    // at 117 releases it and the code with it, bringing alive to 0.
    shader.Reset();
    EXPECT_EQ(1, alive) << "the bound shader keeps its code";
    device->SetVertexShader(nullptr);
    EXPECT_EQ(0, alive);
}

TEST_F(ShaderTest, NullCodeAndBadTokenStreamsAreRefused)
{
    ComPtr<IDirect3DPixelShader9> pixel;
    // An empty shared_ptr is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreatePixelShader(std::shared_ptr<const D3d9::ShaderCode>(),
                                        pixel.ReleaseAndGetAddressOf()));
    // A 3.0 vertex version and a pixel-shader version token are both refused by
    // CreateVertexShader. The 1.1 vertex stream is accepted.
    const DWORD vs30[] = {D3DVS_VERSION(3, 0), 0x0000FFFF};
    const DWORD vs11[] = {D3DVS_VERSION(1, 1), 0x0000FFFF};
    const DWORD psAsVs[] = {D3DPS_VERSION(1, 1), 0x0000FFFF};
    ComPtr<IDirect3DVertexShader9> vertex;
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateVertexShader(vs30, vertex.ReleaseAndGetAddressOf()));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateVertexShader(psAsVs, vertex.ReleaseAndGetAddressOf()));
    ASSERT_EQ(D3D_OK, device->CreateVertexShader(vs11, vertex.ReleaseAndGetAddressOf()));
    // A shader made from a token array has no ShaderCode. GetFunction with a null buffer reports
    // the array's byte size, 8 for two DWORDs.
    EXPECT_EQ(nullptr, vertex->GetCode());
    UINT size = 0;
    vertex->GetFunction(nullptr, &size);
    EXPECT_EQ(sizeof(vs11), size);
}

TEST_F(ShaderTest, DeviceWithoutPixelShadersTakesNone)
{
    // The old device is dropped and a new one created after the caps change, so the new device is
    // made with PixelShaderVersion 0.
    device.Reset();
    D3d9::Adapter::Config().Adapters[0].Caps.PixelShaderVersion = 0;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                             device.ReleaseAndGetAddressOf()));
    int alive = 0;
    ComPtr<IDirect3DPixelShader9> pixel;
    // Even a valid ShaderCode is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreatePixelShader(std::make_shared<CountedCode>(alive),
                                                            pixel.ReleaseAndGetAddressOf()));
}

} // namespace
