#pragma once
// Vertex and pixel shader objects. A shader made from ShaderCode keeps the code alive and hands
// it out (GetCode) to whoever runs it; a shader made from a token stream keeps the tokens.

#include "D3d9/Resource.h"
#include "D3d9/ShaderCode.h"

#include <cstring>
#include <memory>
#include <vector>

namespace D3d9 {

template <class Interface, ObjectKind Kind>
class Shader final : public Resource<Interface> {
public:
    Shader(IDirect3DDevice9* device, std::shared_ptr<const ShaderCode> code,
           std::vector<DWORD> tokens)
        : Resource<Interface>(Kind, device), mCode(std::move(code)), mTokens(std::move(tokens))
    {
    }

    HRESULT GetFunction(void* data, UINT* size) override
    {
        if (!size)
            return D3DERR_INVALIDCALL;
        auto bytes = static_cast<UINT>(mTokens.size() * sizeof(DWORD));
        if (data) {
            if (*size < bytes)
                return D3DERR_INVALIDCALL;
            std::memcpy(data, mTokens.data(), bytes);
        }
        *size = bytes;
        return D3D_OK;
    }
    std::shared_ptr<const ShaderCode> GetCode() override { return mCode; }

private:
    std::shared_ptr<const ShaderCode> mCode;
    std::vector<DWORD> mTokens;
};

using VertexShader = Shader<IDirect3DVertexShader9, ObjectKind::VertexShader>;
using PixelShader = Shader<IDirect3DPixelShader9, ObjectKind::PixelShader>;

// The tokens of a shader function up to and including its end token (0x0000FFFF), when the first
// token is a version of the given kind (0xFFFE vertex, 0xFFFF pixel) no higher than maxVersion.
// Empty when the stream is not valid.
std::vector<DWORD> CheckShaderTokens(const DWORD* function, DWORD kind, DWORD maxVersion);

} // namespace D3d9
