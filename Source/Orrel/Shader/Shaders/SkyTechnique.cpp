/*
 * Holds the sky technique's two built-in Cg program texts and its Bind. Bind compiles both
 * programs for the given device on every call and hands them, with the parameters stored at
 * construction, to a new SkyCompiled along with the variable set. The requirements and parameters
 * are set once in the constructor and never changed, so every Bind of one technique passes the
 * same parameters.
 */
#include "Orrel/Shader/Shaders/SkyTechnique.h"

#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/SkyCompiled.h"

// The position as a row vector times skyTransform; the texture coordinate passed on.
const char* const SkyTechnique::VertexProgramText = R"(
float4x4 skyTransform;
struct SkyVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
SkyVertex main(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    SkyVertex result;
    result.position = mul(float4(position, 1.0), skyTransform);
    result.uv = uv;
    return result;
}
)";

// The sky texture at the texture coordinate.
const char* const SkyTechnique::FragmentProgramText = R"(
sampler2D diffuseTexture;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(diffuseTexture, uv);
}
)";

// The requirements vector is held by value, so the technique keeps its own copy and does not
// depend on the caller's vector afterwards.
SkyTechnique::SkyTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                           const Vl::Orrel::Shader::ProgramParams& parameters)
    : mRequirements(requirements), mParameters(parameters)
{
}

const std::vector<Vl::Orrel::Shader::VariableDesc>& SkyTechnique::GetRequirements() const
{
    return mRequirements;
}

bool SkyTechnique::IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& /*device*/)
{
    return true;
}

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
SkyTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                   boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    Vl::Orrel::Shader::Shaders::ProgramSet programs;
    // The vertex program is compiled before the fragment one, each from its built-in text with the
    // profile name naming its stage.
    programs.vertex = Vl::Orrel::Shader::CompileProgram(VertexProgramText, "CGVERTEX", device);
    programs.fragment = Vl::Orrel::Shader::CompileProgram(FragmentProgramText, "CGFRAGMENT", device);
    // The stored parameters travel with the programs so the compiled object can seed them into
    // both.
    programs.parameters = mParameters;
    // The returned intrusive_ptr takes the first reference to the new object, so the caller owns
    // it.
    return new SkyCompiled(device, set, programs);
}
