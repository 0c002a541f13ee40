#pragma once
// What the Direct3D 9 layer keeps for one loaded program: its device shader, whether its values
// are shadowed, and the textures and sampler states set for its sampler units, so that binding
// the program puts all of them back on the device.

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <map>
#include <utility>

namespace Cg {

class Program;

class ProgramBinding {
public:
    ProgramBinding(const Program& program, bool shadowing);

    // Creates the device shader from the program's executable; answers the device's result.
    HRESULT Create(IDirect3DDevice9* device);

    bool IsShadowing() const { return mShadowing; }
    bool IsVertex() const { return mVertex; }

    // SetVertexShader / SetPixelShader with the program's shader.
    HRESULT SetShader(IDirect3DDevice9* device) const;
    // Shadowing on: the constant registers, the textures and the sampler states kept for the
    // program. Answers the first failure, after trying all.
    HRESULT ApplyValues(IDirect3DDevice9* device) const;

    // Registers [first, first + count) of the program's values to the device.
    HRESULT UploadConstants(IDirect3DDevice9* device, int first, int count) const;

    // Keeps the texture (null: none) or sampler state of a sampler unit when shadowing, and sends
    // it to the device at once when upload is true.
    HRESULT SetTexture(IDirect3DDevice9* device, bool upload, int unit,
                       IDirect3DBaseTexture9* texture);
    HRESULT SetSamplerState(IDirect3DDevice9* device, bool upload, int unit,
                            D3DSAMPLERSTATETYPE type, DWORD value);

private:
    // Device sampler of a program's sampler unit: vertex programs sample through the vertex
    // texture samplers.
    DWORD DeviceSampler(int unit) const;

    const Program& mProgram;
    bool mShadowing;
    bool mVertex;
    Win32::ComPtr<IDirect3DVertexShader9> mVertexShader;
    Win32::ComPtr<IDirect3DPixelShader9> mPixelShader;
    std::map<int, Win32::ComPtr<IDirect3DBaseTexture9>> mTextures;
    std::map<std::pair<int, D3DSAMPLERSTATETYPE>, DWORD> mSamplerStates;
};

} // namespace Cg
