/*
 * Holds the runtime's single Direct3D 9 state: the current device, a ProgramBinding for each
 * loaded program, and the bound vertex and pixel programs. Load checks a program's profile and
 * constant registers against the device caps before making its binding. Bind needs an earlier Load
 * and puts the shader and its values on the device. Unload, SetDevice and the program-destroyed
 * hook drop bindings and clear the bound pointers, so neither pointer is left naming a program
 * without a binding.
 */
#include "Cg/D3d9Layer.h"

#include "Cg/Program.h"
#include "Cg/Runtime.h"
#include "Cg/cgD3D9.h"

namespace Cg {

namespace {

constexpr int VertexConstantRegisters = 256;
constexpr int PixelConstantRegisters = 32;        // below pixel shader 3.0
constexpr int PixelConstantRegisters30 = 224;     // pixel shader 3.0 and above

} // namespace

D3d9Layer& D3d9Layer::Get()
{
    // Never destroyed: programs and devices may still be released while the process ends.
    static D3d9Layer* layer = new D3d9Layer();
    return *layer;
}

D3d9Layer::D3d9Layer()
{
    // A destroyed program takes its device shader and kept textures with it.
    Runtime::SetProgramDestroyedHook([this](Program* program) { Unload(*program); });
}

// The same device again changes nothing, so loaded programs survive a repeated call.
void D3d9Layer::SetDevice(IDirect3DDevice9* device)
{
    if (device == mDevice.Get()) {
        return;
    }
    // Shaders belong to the device that made them, so none survives a change of device.
    mBindings.clear();
    mBoundVertex = nullptr;
    mBoundPixel = nullptr;
    mDevice = Win32::ComPtr<IDirect3DDevice9>(device);
}

HRESULT D3d9Layer::Record(HRESULT result)
{
    mLastError = result;
    return result;
}

// The low 16 bits of the caps version are major * 256 + minor. 0x0300 and above gives vs_3_0,
// 0x0201 gives vs_2_x, exactly 0x0200 gives vs_2_0, and 0x0101 up to 0x01FF gives vs_1_1. With no
// device, or when the caps cannot be read, the result is unknown.
CGprofile D3d9Layer::LatestVertexProfile() const
{
    D3DCAPS9 caps{};
    if (!mDevice || FAILED(mDevice->GetDeviceCaps(&caps))) {
        return CG_PROFILE_UNKNOWN;
    }
    const DWORD version = caps.VertexShaderVersion & 0xFFFF;
    if (version >= 0x0300) {
        return CG_PROFILE_VS_3_0;
    }
    if (version > 0x0200) {
        return CG_PROFILE_VS_2_X;
    }
    if (version == 0x0200) {
        return CG_PROFILE_VS_2_0;
    }
    return version >= 0x0101 ? CG_PROFILE_VS_1_1 : CG_PROFILE_UNKNOWN;
}

CGprofile D3d9Layer::LatestPixelProfile() const
{
    D3DCAPS9 caps{};
    if (!mDevice || FAILED(mDevice->GetDeviceCaps(&caps))) {
        return CG_PROFILE_UNKNOWN;
    }
    const DWORD version = caps.PixelShaderVersion & 0xFFFF;
    if (version >= 0x0300) {
        return CG_PROFILE_PS_3_0;
    }
    if (version > 0x0200) {
        return CG_PROFILE_PS_2_X;
    }
    if (version == 0x0200) {
        return CG_PROFILE_PS_2_0;
    }
    // Pixel shader 1.4 has no profile of its own; 1.3 programs run on it.
    if (version >= 0x0103) {
        return CG_PROFILE_PS_1_3;
    }
    if (version == 0x0102) {
        return CG_PROFILE_PS_1_2;
    }
    return version == 0x0101 ? CG_PROFILE_PS_1_1 : CG_PROFILE_UNKNOWN;
}

// Vertex programs get 256 registers. Pixel programs get 224 from pixel shader 3.0 and 32 below it,
// so a program needing 40 registers on a ps_2_0 device fails Load.
int D3d9Layer::ConstantRegisterLimit(bool vertex) const
{
    D3DCAPS9 caps{};
    if (!mDevice || FAILED(mDevice->GetDeviceCaps(&caps))) {
        return 0;
    }
    if (vertex) {
        return VertexConstantRegisters;
    }
    return (caps.PixelShaderVersion & 0xFFFF) >= 0x0300 ? PixelConstantRegisters30
                                                        : PixelConstantRegisters;
}

HRESULT D3d9Layer::Load(Program& program, bool shadowing)
{
    if (!mDevice) {
        return CGD3D9ERR_NODEVICE;
    }
    const bool vertex = program.IsVertex();
    const CGprofile latest = vertex ? LatestVertexProfile() : LatestPixelProfile();
    // Profiles of one kind are numbered in order of capability.
    if (latest == CG_PROFILE_UNKNOWN || program.profile > latest) {
        return CGD3D9ERR_INVALIDPROFILE;
    }
    // Needing more constant registers than the device offers is also reported as an invalid
    // profile.
    if (program.GetExecutable()->constantRegisters > ConstantRegisterLimit(vertex)) {
        return CGD3D9ERR_INVALIDPROFILE;
    }
    // A failed load leaves an earlier load of the program in place.
    auto binding = std::make_unique<ProgramBinding>(program, shadowing);
    const HRESULT result = binding->Create(mDevice.Get());
    if (FAILED(result)) {
        return result;
    }
    // The old binding is dropped only after the new one succeeds. Unload also clears a bound
    // pointer to this program, so after a reload it must be bound again.
    Unload(program);
    mBindings[&program] = std::move(binding);
    return D3D_OK;
}

bool D3d9Layer::Unload(const Program& program)
{
    // Clearing the bound pointers here keeps WritesThrough from treating an unloaded program as
    // bound.
    if (mBoundVertex == &program) {
        mBoundVertex = nullptr;
    }
    if (mBoundPixel == &program) {
        mBoundPixel = nullptr;
    }
    return mBindings.erase(&program) > 0;
}

ProgramBinding* D3d9Layer::Find(const Program& program)
{
    auto found = mBindings.find(&program);
    return found == mBindings.end() ? nullptr : found->second.get();
}

HRESULT D3d9Layer::Bind(Program& program)
{
    // Only a loaded program can be bound; the not-loaded check runs before the device check.
    ProgramBinding* binding = Find(program);
    if (!binding) {
        return CGD3D9ERR_NOTLOADED;
    }
    if (!mDevice) {
        return CGD3D9ERR_NODEVICE;
    }
    const HRESULT result = binding->SetShader(mDevice.Get());
    if (FAILED(result)) {
        return result;
    }
    (binding->IsVertex() ? mBoundVertex : mBoundPixel) = &program;
    return binding->ApplyValues(mDevice.Get());
}

bool D3d9Layer::WritesThrough(const Program& program)
{
    const ProgramBinding* binding = Find(program);
    if (!binding || !mDevice) {
        return false;
    }
    // An unshadowed program always writes through; a shadowed one writes through only while it is
    // the bound vertex or pixel program.
    return !binding->IsShadowing() || mBoundVertex == &program || mBoundPixel == &program;
}

} // namespace Cg
