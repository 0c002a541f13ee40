#include "Orrel/Shader/Shaders/ShaderCombiner.h"

#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/CombinerTechnique.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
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

ShaderCombiner::ShaderCombiner() = default;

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
            if (shader) {
                Combine(shader, child->GetValue());
            }
        }
    }
    mTechniques.push_back(new CombinerTechnique(mShaders));
}

void ShaderCombiner::Combine(const boost::intrusive_ptr<IShader>& shader, const std::string& entry)
{
    if (!Reaches(*shader, *this)) {
        mShaders.push_back(shader);
        return;
    }
    // Holding the shader would also keep both combiners alive for ever.
    const std::string self = GetId().GetText();
    if (shader.get() == static_cast<IShader*>(this)) {
        VL_LOG(1, "Warning: shader combiner '" + self + "' lists itself; the entry is left out.");
        return;
    }
    VL_LOG(1, "Warning: shader combiner '" + self + "' lists '" + entry + "', which combines '" + self +
                  "' in turn; '" + self + "' is left out of that cycle and the other shaders of '" +
                  entry + "' are combined in its place.");
    ExpandInto(*shader);
}

void ShaderCombiner::ExpandInto(const IShader& cycle)
{
    // Only a combiner reaches this one; its own list holds no cycle, so the walk ends.
    const auto& nested = dynamic_cast<const ShaderCombiner&>(cycle);
    for (const auto& inner : nested.GetShaders()) {
        if (inner.get() == static_cast<IShader*>(this)) {
            continue;
        }
        if (Reaches(*inner, *this)) {
            ExpandInto(*inner);
            continue;
        }
        mShaders.push_back(inner);
    }
}

// Made from the combined shaders when asked, not when each was appended: a combiner in the list
// may be configured after this one (it is written later, or it lists this one in turn), and
// its own list is complete only then.
const std::string& ShaderCombiner::GetDescription() const
{
    mDescription = "Combines the effects of several shaders in the frame buffer using alpha blending: ";
    for (const auto& shader : mShaders) {
        mDescription += "\n " + shader->GetDescription();
    }
    return mDescription;
}

const std::vector<VariableDesc>& ShaderCombiner::GetRequirements() const
{
    mRequirements = CombinedRequirements(mShaders);
    return mRequirements;
}

const std::vector<boost::intrusive_ptr<ITechnique>>& ShaderCombiner::GetTechniques() const
{
    return mTechniques;
}

} // namespace Vl::Orrel::Shader::Shaders
