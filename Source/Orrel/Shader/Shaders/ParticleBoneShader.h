#pragma once
// The particle-bone shader: animates a skinned mesh's skeleton as the bone shader does and
// draws every vertex of the set as a point. Its technique (made only when the vertex program
// has a "BoneMatrix" parameter) binds a set into a DefaultParticleBoneCompiled; the shader keeps
// every compiled object it made and advances their clocks in its own Update. It has no
// universe: its compiled objects submit in every pass.

#include "Orrel/Shader/ProgramParams.h"
#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class DefaultParticleBoneCompiled;

class ParticleBoneShader : public ShaderActor {
    VL_TYPE_DECLARATION(ParticleBoneShader)
public:
    // Description "Bone shader, based on vertex/fragment programs and bone-animation.".
    ParticleBoneShader();
    ~ParticleBoneShader() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // UpdateClock of every registered compiled object, in registration order.
    void Update(float seconds) override;
    // Registers a compiled object (kept until the shader is destroyed).
    virtual void AddCompiled(boost::intrusive_ptr<DefaultParticleBoneCompiled>& compiled);

    const std::vector<TrackParam>& GetTrackRanges() const { return mTrackRanges; }
    const std::vector<boost::intrusive_ptr<DefaultParticleBoneCompiled>>& GetCompiled() const
    {
        return mCompiled;
    }

protected:
    // The fragment program's inputs, then the vertex program's (no "TriangleList").
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // "Param" children, then "Track" children.
    void ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk) override;
    // One DefaultParticleBoneTechnique when the vertex program has "BoneMatrix"; none otherwise.
    void CreateTechniques() override;

private:
    std::vector<TrackParam> mTrackRanges;
    std::vector<boost::intrusive_ptr<DefaultParticleBoneCompiled>> mCompiled;
};

// Properties "FragmentProgram", "VertexProgram"; interface IShader.
class ParticleBoneShader::ParticleBoneShaderType : public ShaderType<ParticleBoneShader> {
public:
    ParticleBoneShaderType() { AddProgramProperties(); }
};

} // namespace Vl::Orrel::Shader::Shaders
