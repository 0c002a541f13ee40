#pragma once
// Executable shader code as the software device runs it. The Cg layer compiles a program into a
// ShaderCode and hands it to the device through CreateVertexShader / CreatePixelShader; the device
// keeps it alive for as long as the shader object lives and runs it when drawing. Uniform values
// reach it through the device's constant registers and textures through its sampler stages, as on
// the real platform.

namespace D3d9 {

class ShaderCode {
public:
    virtual ~ShaderCode() = default;
};

} // namespace D3d9
