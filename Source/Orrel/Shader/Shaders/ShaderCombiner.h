#pragma once
// The shader combiner: stands for a list of other shaders. A mesh bound to it is bound, on the
// same prepared set, to one technique of every listed shader, and each resulting compiled
// object enters the bucket by itself, so the mesh is drawn once per listed shader. The
// combined shaders are named by "Shader" child chunks whose text is a shader actor's
// identifier, in order; the combiner sets no render state of its own.

#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class ShaderCombiner : public Vl::Core::Engine::Actor, public Vl::Orrel::Shader::IShader {
    VL_TYPE_DECLARATION(ShaderCombiner)
public:
    // Description "Combines the effects of several shaders in the frame buffer using alpha
    // blending: ", extended by each combined shader's description.
    ShaderCombiner();
    ShaderCombiner(const ShaderCombiner&) = delete;
    ShaderCombiner& operator=(const ShaderCombiner&) = delete;
    ~ShaderCombiner() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Unless reload is true: for each "Shader" child in order, the live actor of that
    // identifier, when it offers IShader, joins the combined list (Combine). Children naming no
    // actor or an actor that is no shader are skipped. Then one CombinerTechnique over the
    // list is appended. The actor's own Configure is not run: the combiner keeps no document.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- IShader
    const std::string& GetDescription() const override;
    const std::vector<VariableDesc>& GetRequirements() const override;
    const std::vector<boost::intrusive_ptr<ITechnique>>& GetTechniques() const override;

    const std::vector<boost::intrusive_ptr<IShader>>& GetShaders() const { return mShaders; }

private:
    // Appends the shader. A shader that combines this combiner (it is this one, or a combiner
    // that has it in its list, directly or further down) would make a cycle that binds without
    // end: this combiner is left out of it, as when it lists itself, and the cycle's other
    // shaders are combined in its place (ExpandInto), with one warning naming both. `entry` is
    // the identifier the "Shader" child gave.
    void Combine(const boost::intrusive_ptr<IShader>& shader, const std::string& entry);
    // Appends the shaders of the combiner `cycle`, which reaches this one, except this one;
    // those that reach this one in turn are expanded likewise.
    void ExpandInto(const IShader& cycle);
    // The combined shaders. Their requirements (each in front of those of the shaders before
    // it) and descriptions are read from them whenever the combiner's are asked for, so a
    // combiner listed before it was configured counts in full.
    std::vector<boost::intrusive_ptr<IShader>> mShaders;
    mutable std::string mDescription;
    mutable std::vector<VariableDesc> mRequirements;
    std::vector<boost::intrusive_ptr<ITechnique>> mTechniques;
};

// No properties of its own; interface IShader.
class ShaderCombiner::ShaderCombinerType : public ShaderType<ShaderCombiner> {
};

} // namespace Vl::Orrel::Shader::Shaders
