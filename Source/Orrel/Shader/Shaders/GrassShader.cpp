#include "Orrel/Shader/Shaders/GrassShader.h"

#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/GrassTechnique.h"
#include "Orrel/Shader/StandardNames.h"

#include "Core/Debug/Exception.h"

#include <cmath>
#include <string>

namespace Vl::Orrel::Shader::Shaders {

GrassShader::GrassShaderType GrassShader::sGrassShaderType;

GrassShader::GrassShader() : ShaderActor("Populates a given mesh surface with grass blowing in the wind.")
{
}

const Vl::Core::Reflection::IType& GrassShader::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sGrassShaderType;
}

ClassUniverse& GrassShader::GetGrassClassUniverse()
{
    static ClassUniverse universe;
    return universe;
}

void GrassShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    if (mPrograms.fragment) {
        const std::vector<VariableDesc> inputs = GetProgramParameters(mPrograms.fragment);
        requirements.insert(requirements.end(), inputs.begin(), inputs.end());
    }
    requirements.push_back(TriangleListDesc());
    requirements.push_back(VertexPositionDesc());
}

namespace {

// Refuses a blade measure that is not a number or infinite: the blades would silently vanish.
void RequireFinite(const std::string& shader, const char* key, float value)
{
    if (std::isfinite(value)) {
        return;
    }
    const std::string text = std::isnan(value) ? "nan" : (value > 0.0f ? "inf" : "-inf");
    VL_THROW("Grass shader '" + shader + "': \"" + key + "\" is " + text +
             "; it must be a finite number");
}

} // namespace

void GrassShader::CreateTechniques()
{
    RequireFinite(GetId().GetText(), "Size", mSettings.size);
    RequireFinite(GetId().GetText(), "Height", mSettings.height);
    mTechniques.push_back(new GrassTechnique(mRequirements, MakeProgramSet(), mSettings));
}

ClassUniverse* GrassShader::GetClassUniverse()
{
    return &GetGrassClassUniverse();
}

} // namespace Vl::Orrel::Shader::Shaders
