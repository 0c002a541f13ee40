#pragma once
// The bone shader's technique: runs on every device and binds a skinned set into a
// DefaultBoneCompiled driven by its shader.

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/Shaders/ProgramTechnique.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {
class BoneShader;
}

class DefaultBoneTechnique : public Vl::Orrel::Shader::Shaders::ProgramTechnique {
public:
    // Copies the requirements, parameters, ranges and the "BoneMatrix" description; the shader
    // is not counted (it holds the technique).
    DefaultBoneTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                         const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                         const std::vector<Vl::Orrel::Shader::TrackParam>& ranges,
                         Vl::Orrel::Shader::Shaders::BoneShader* shader,
                         const Vl::Orrel::Rendering::ParameterDesc& boneMatrix);

    // True on every device.
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
    // A new DefaultBoneCompiled of the set (never null); its exceptions pass through.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    const std::vector<Vl::Orrel::Shader::TrackParam>& GetTrackRanges() const { return mRanges; }
    const Vl::Orrel::Rendering::ParameterDesc& GetBoneMatrix() const { return mBoneMatrix; }

private:
    std::vector<Vl::Orrel::Shader::TrackParam> mRanges;
    Vl::Orrel::Shader::Shaders::BoneShader* mShader;
    Vl::Orrel::Rendering::ParameterDesc mBoneMatrix;
};
