/*
 * Configures the grass shader. Its requirements ask the mesh for the fragment program's inputs
 * plus triangles and positions. Each configuration appends one GrassTechnique that holds a copy of
 * the current grass values. Every grass shader shares one class universe, held in a function-local
 * static.
 */
#include "Orrel/Shader/Shaders/GrassShader.h"

#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/GrassTechnique.h"
#include "Orrel/Shader/StandardNames.h"

namespace Vl::Orrel::Shader::Shaders {

GrassShader::GrassShaderType GrassShader::sGrassShaderType;

GrassShader::GrassShader() : ShaderActor("Populates a given mesh surface with grass blowing in the wind.")
{
}

const Vl::Core::Reflection::IType& GrassShader::GetType() const
{
    // Scripted instances report the script wrapper's type; all others report the static type
    // object.
    return IsScripted() ? ScriptWrapper::GetType() : sGrassShaderType;
}

ClassUniverse& GrassShader::GetGrassClassUniverse()
{
    // Built on first use and kept for the life of the process, so every caller gets the same
    // object.
    static ClassUniverse universe;
    return universe;
}

void GrassShader::AddRequirements(std::vector<VariableDesc>& requirements)
{
    // Without a fragment program, only the two geometry variables are required.
    if (mPrograms.fragment) {
        const std::vector<VariableDesc> inputs = GetProgramParameters(mPrograms.fragment);
        requirements.insert(requirements.end(), inputs.begin(), inputs.end());
    }
    requirements.push_back(TriangleListDesc());
    requirements.push_back(VertexPositionDesc());
}

void GrassShader::CreateTechniques()
{
    // A blade measure that is not finite would make the blades silently vanish.
    RequireFinite("Grass shader", "Size", {mSettings.size});
    RequireFinite("Grass shader", "Height", {mSettings.height});
    // The technique copies mSettings here, so later changes to the properties reach drawing only
    // when techniques are made again.
    mTechniques.push_back(new GrassTechnique(mRequirements, MakeProgramSet(), mSettings));
}

ClassUniverse* GrassShader::GetClassUniverse()
{
    // Never null: the shared static universe.
    return &GetGrassClassUniverse();
}

} // namespace Vl::Orrel::Shader::Shaders
