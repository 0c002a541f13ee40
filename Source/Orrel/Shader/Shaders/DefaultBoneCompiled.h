#pragma once
// The bone shader's compiled object: one skinned variable set's buffers drawn with the shader's
// two programs, its skeleton posed every frame from the set's key-framed tracks and handed to
// the vertex program's "BoneMatrix" as a palette of three vectors per bone. Offers playback
// control over the shader's named time ranges. Submits in the first pass of the bone shader
// class's universe.

#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Shaders/BoneAnimation.h"
#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class BoneShader;

class DefaultBoneCompiled : public Vl::Orrel::Shader::ICompiled,
                            public Vl::Orrel::Dag::IAnimationController,
                            public Vl::Core::Engine::Actor {
    VL_TYPE_DECLARATION(DefaultBoneCompiled)
public:
    // Empty: no programs, buffers, bones, ranges or palette; draws nothing.
    DefaultBoneCompiled();
    // Builds the object of the set and, once built, registers it with the shader (when given),
    // which then drives its clock. Without programs it stays empty. Otherwise seeds the
    // programs, builds the buffers, takes the ranges (each starting at its Start), reads the
    // skeleton and sizes the palette to the description's count of vectors. A bone whose parent
    // is missing throws (BoneAnimation::ReadSkeleton); the object is then not registered.
    DefaultBoneCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                        boost::shared_ptr<VariableSet>& set, const ProgramSet& programs,
                        const std::vector<TrackParam>& ranges, BoneShader* shader,
                        const Vl::Orrel::Rendering::ParameterDesc& boneMatrix);
    ~DefaultBoneCompiled() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Advances the clock of "Track01" by seconds, poses the skeleton and repacks the palette.
    void Update(float seconds) override;

    // --- ICompiled
    int GetSortKey() const override;
    void Apply(boost::shared_ptr<VariableSet>& perInstance) override;
    // Nothing outside the first pass of the bone shader class's universe.
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<VariableSet>& perInstance) override;
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    // --- IAnimationController
    bool IsActive() override;
    const std::vector<std::string>& GetTrackNames() override;
    void SetTrackParameter(const std::string& track, float value) override;
    void SetTrackSpeed(const std::string& track, float speed) override;
    // Logs "Play track called: <name>" (code 1), then plays the range from its Start.
    void PlayTrack(const std::string& track, bool loop) override;
    void StopTrack(const std::string& track) override;
    void SetTrackTime(const std::string& track, float time) override;
    void SetTrackVector(const std::string& track,
                        const Vl::Core::Math::Vector3<float>& vector) override;

    const ProgramSet& GetPrograms() const { return mPrograms; }
    const BufferPair& GetBuffers() const { return mBuffers; }
    const BoneAnimation& GetAnimation() const { return mAnimation; }
    BoneAnimation& GetAnimation() { return mAnimation; }

private:
    ProgramSet mPrograms;
    BufferPair mBuffers;
    BoneAnimation mAnimation;
    Vl::Orrel::Rendering::ParameterDesc mBoneMatrix;
};

class DefaultBoneCompiled::DefaultBoneCompiledType
    : public Vl::Core::Reflection::ClassType<DefaultBoneCompiled, Vl::Core::Engine::Actor> {
public:
    DefaultBoneCompiledType()
    {
        AddInterface<Vl::Orrel::Dag::IAnimationController>();
        AddInterface<Vl::Orrel::Shader::ICompiled>();
    }
};

} // namespace Vl::Orrel::Shader::Shaders
