#pragma once
// The bone shader: draws skinned meshes. Its technique (made only when the vertex program has
// a "BoneMatrix" parameter) binds a set into a DefaultBoneCompiled, which poses the set's
// skeleton from its tracks over the time ranges of the configuration's "Track" children. The
// shader keeps every compiled object it made and advances their clocks in its own Update.
// "Universe" names the universe in whose first pass its compiled objects draw.

#include "Orrel/Shader/ProgramParams.h"
#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class DefaultBoneCompiled;

class BoneShader : public ShaderActor {
    VL_TYPE_DECLARATION(BoneShader)
public:
    // Description "Bone shader, based on vertex/fragment programs and bone-animation.".
    BoneShader();
    ~BoneShader() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Update of every registered compiled object, in registration order.
    void Update(float seconds) override;
    // Registers a compiled object (kept until the shader is destroyed).
    virtual void AddCompiled(boost::intrusive_ptr<DefaultBoneCompiled>& compiled);

    const std::vector<TrackParam>& GetTrackRanges() const { return mTrackRanges; }
    const std::vector<boost::intrusive_ptr<DefaultBoneCompiled>>& GetCompiled() const
    {
        return mCompiled;
    }

    // The bone shader class's universe, shared by every bone shader and DefaultBoneCompiled.
    static ClassUniverse& GetBoneClassUniverse();

protected:
    // The fragment program's inputs, then the vertex program's (no "TriangleList").
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // "Param" children, then "Track" children.
    void ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk) override;
    // One DefaultBoneTechnique when the vertex program has "BoneMatrix"; none otherwise.
    void CreateTechniques() override;
    ClassUniverse* GetClassUniverse() override;

private:
    std::vector<TrackParam> mTrackRanges;
    std::vector<boost::intrusive_ptr<DefaultBoneCompiled>> mCompiled;
};

// Properties "FragmentProgram", "VertexProgram", "Universe"; interface IShader.
class BoneShader::BoneShaderType : public ShaderType<BoneShader> {
public:
    BoneShaderType()
    {
        AddProgramProperties();
        AddUniverseProperty();
    }
};

} // namespace Vl::Orrel::Shader::Shaders
