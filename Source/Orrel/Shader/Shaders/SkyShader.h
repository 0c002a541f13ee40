#pragma once
// The sky shader: draws a textured mesh centred on the camera before every other object of the
// frame, without depth test, depth writes or culling, as a backdrop. Its programs are built in;
// the texture is the shader parameter "diffuseTexture" ("Param" children of its document).

#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Shader::Shaders {

class SkyShader : public ShaderActor {
    VL_TYPE_DECLARATION(SkyShader)
public:
    // Description "A simple shader which can be used for sky boxes or other backdrop
    // objects."; requirements "VertexPosition", "VertexTexCoord0", "TriangleList",
    // "ViewProjectionMatrix", fixed here.
    SkyShader();

    const Vl::Core::Reflection::IType& GetType() const override;

protected:
    // The requirements were fixed at construction: nothing is added.
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // Appends one SkyTechnique with the requirements and the parameters read.
    void CreateTechniques() override;
};

// No properties of its own; interface IShader.
class SkyShader::SkyShaderType : public ShaderType<SkyShader> {
};

} // namespace Vl::Orrel::Shader::Shaders
