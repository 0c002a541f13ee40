#include "Orrel/Shader/Shaders/ShaderCombiner.h"

#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/CombinerTechnique.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Shader::Shaders {

namespace {

// Whether the shader is the combiner or combines it, directly or through other combiners.
// Every combiner's list was checked when it was made, so the walk ends.
bool Reaches(const IShader& shader, const ShaderCombiner& combiner)
{
    if (&shader == static_cast<const IShader*>(&combiner)) {
        return true;
    }
    const auto* nested = dynamic_cast<const ShaderCombiner*>(&shader);
    if (nested == nullptr) {
        return false;
    }
    for (const auto& inner : nested->GetShaders()) {
        if (Reaches(*inner, combiner)) {
            return true;
        }
    }
    return false;
}

} // namespace

ShaderCombiner::ShaderCombinerType ShaderCombiner::sShaderCombinerType;

ShaderCombiner::ShaderCombiner()
    : mDescription("Combines the effects of several shaders in the frame buffer using alpha blending: ")
{
}

ShaderCombiner::~ShaderCombiner() = default;

const Vl::Core::Reflection::IType& ShaderCombiner::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sShaderCombinerType;
}

void ShaderCombiner::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    if (reload) {
        return;
    }
    if (chunk) {
        for (const auto& child : chunk->GetChildren("Shader")) {
            const Vl::Core::Engine::Identifier id(child->GetValue());
            boost::intrusive_ptr<IShader> shader =
                Vl::Core::Reflection::QueryInterfaceOf<IShader>(Vl::Core::Engine::FindActor(id));
            // A combiner within itself would bind without end (and never be released).
            if (!shader || Reaches(*shader, *this)) {
                continue;
            }
            mShaders.push_back(shader);
            const std::vector<VariableDesc>& requirements = shader->GetRequirements();
            mRequirements.insert(mRequirements.begin(), requirements.begin(), requirements.end());
            mDescription += "\n " + shader->GetDescription();
        }
    }
    mTechniques.push_back(new CombinerTechnique(mShaders, mRequirements));
}

const std::string& ShaderCombiner::GetDescription() const
{
    return mDescription;
}

const std::vector<VariableDesc>& ShaderCombiner::GetRequirements() const
{
    return mRequirements;
}

const std::vector<boost::intrusive_ptr<ITechnique>>& ShaderCombiner::GetTechniques() const
{
    return mTechniques;
}

} // namespace Vl::Orrel::Shader::Shaders
