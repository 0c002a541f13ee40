/*
 * Moves values into program objects that shaders share. Seed writes the shader's configured
 * parameters. Apply writes the per-instance set first and then seeds again, so configured values
 * are written last. BindShadowMap then adds the frame's shadow map and its matrix. DrawPasses
 * nests every fragment pass inside every vertex pass.
 */
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Shader::Shaders {

namespace {

const std::string ShadowMapName = "ShadowMap";
const std::string ShadowMapMatrixName = "ShadowMapMatrix";

} // namespace

void ProgramSet::Seed()
{
    if (fragment) {
        // A null program is skipped, so Seed never fails on a missing one.
        SetProgramParameters(fragment, parameters);
    }
    if (vertex) {
        SetProgramParameters(vertex, parameters);
    }
}

void ProgramSet::Apply(boost::shared_ptr<VariableSet>& perInstance)
{
    // Per-instance values go in before Seed, so a name present in both sources receives the
    // configured parameter last.
    SetProgramParameters(perInstance, fragment);
    SetProgramParameters(perInstance, vertex);
    // Shaders share program objects, and a program keeps the values it was last given: each
    // object seeds both programs with its own shader's parameters again before it draws.
    Seed();
    BindShadowMap(*perInstance);
}

void ProgramSet::BindShadowMap(VariableSet& perInstance)
{
    // The loop runs over the members' addresses so that the pointer comparison below can tell
    // which actor name to report with.
    for (auto* program : {&fragment, &vertex}) {
        // The matrix is written whenever a program declares it, even if that program does not read
        // the map itself.
        if (*program && (*program)->GetParameters().count(ShadowMapMatrixName) != 0) {
            const std::string& owner = program == &fragment ? fragmentName : vertexName;
            // This is recomputed for each program from the same two inputs, so both programs
            // receive the same matrix.
            Vl::Core::Math::Matrix4x4<float> toMap =
                WorldMatrixOf(perInstance) * ShadowMapShader::GetSharedState().lightToTexture;
            SetEngineValue(**program, owner, ShadowMapMatrixName, &toMap, 1);
        }
        // The map is made only for a program that reads it.
        if (!*program || (*program)->GetParameters().count(ShadowMapName) == 0) {
            continue;
        }
        const std::string& owner = program == &fragment ? fragmentName : vertexName;
        // The filter is set only when the map was accepted; a failed SetEngineValue leaves the
        // program's filter as it was.
        if (SetEngineValue(**program, owner, ShadowMapName, ShadowMapShader::GetFrameMap(), 1)) {
            (*program)->SetTextureFilter(ShadowMapName, Vl::Orrel::Rendering::IProgram::Filter::Bilinear,
                                         false);
        }
    }
}

void ProgramSet::DrawPasses(Vl::Orrel::Rendering::IDevice& device, int primitiveCount)
{
    // ProgramCompiled::Draw checks HasBoth before calling this.
    VL_ASSERT(fragment && vertex);
    // For example, 2 vertex passes and 3 fragment passes draw the whole range 6 times, with each
    // fragment pass begun inside a vertex pass.
    const int vertexPasses = vertex->GetPassCount();
    const int fragmentPasses = fragment->GetPassCount();
    for (int i = 0; i < vertexPasses; ++i) {
        vertex->Begin(i);
        for (int j = 0; j < fragmentPasses; ++j) {
            fragment->Begin(j);
            // Every draw starts at primitive 0 and covers the full count.
            device.Draw(0, primitiveCount);
            fragment->End();
        }
        vertex->End();
    }
}

} // namespace Vl::Orrel::Shader::Shaders
