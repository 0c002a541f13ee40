#pragma once
// The particle-bone shader's compiled object: animates one skinned set's skeleton as the bone
// shader's compiled object does, but draws every vertex of the set as one point. Submits in
// every render pass. Its clock runs from 0 within each range and evaluates the curves at the
// range's Start plus that time.

#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Shaders/BoneAnimation.h"
#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

class ParticleBoneShader;

class DefaultParticleBoneCompiled : public Vl::Orrel::Shader::ICompiled,
                                    public Vl::Orrel::Dag::IAnimationController {
public:
    // Builds the object of the set and, once built, registers it with the shader (when given).
    // Without programs it stays empty. Otherwise seeds the programs, builds the vertex buffer
    // and a point list of one point per vertex, takes the ranges (each at Time 0), reads the
    // skeleton (a missing parent throws; the object is then not registered) and sizes the
    // palette for the description's count.
    DefaultParticleBoneCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                boost::shared_ptr<VariableSet>& set, const ProgramSet& programs,
                                const std::vector<TrackParam>& ranges, ParticleBoneShader* shader,
                                const Vl::Orrel::Rendering::ParameterDesc& boneMatrix);
    virtual ~DefaultParticleBoneCompiled();

    // Advances the clock of "Track01" by seconds, poses the skeleton and repacks the palette.
    void UpdateClock(float seconds);

    // --- ICompiled
    int GetSortKey() const override;
    void Apply(boost::shared_ptr<VariableSet>& perInstance) override;
    // In every pass: the nearest light, then the bucket.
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
    // Plays the range with the loop flag from where its clock stands (no restart, no log).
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

} // namespace Vl::Orrel::Shader::Shaders
