/*
 * Runs the particle-bone shader's compiled object with the same three members as the bone variant:
 * program set, buffer pair and bone animation. The constructor builds them in order and registers
 * the object with its shader last. It differs from the bone variant in four places: buffers come
 * from CreatePointBuffers, the animation flags are false for ranges and PlayTrack and true for
 * updates, Submit has no pass check, and the clock is advanced through the non-virtual UpdateClock
 * instead of an Update override.
 */
#include "Orrel/Shader/Shaders/DefaultParticleBoneCompiled.h"

#include "Orrel/Shader/Shaders/BoneDrawing.h"
#include "Orrel/Shader/Shaders/ParticleBoneShader.h"
#include "Orrel/Shader/Shaders/PointBuffers.h"
#include "Orrel/Shader/Shaders/Submission.h"

namespace Vl::Orrel::Shader::Shaders {

DefaultParticleBoneCompiled::DefaultParticleBoneCompiled(
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
    boost::shared_ptr<VariableSet>& set, const ProgramSet& programs,
    const std::vector<TrackParam>& ranges, ParticleBoneShader* shader,
    const Vl::Orrel::Rendering::ParameterDesc& boneMatrix)
    : mBoneMatrix(boneMatrix)
{
    // An empty program set skips all building, but registration below still happens when a shader
    // is given.
    if (programs.HasAny()) {
        mPrograms = programs;
        mPrograms.Seed();
        // Builds point buffers in place of the pair's own Create used by the other compiled
        // objects.
        CreatePointBuffers(mBuffers, set, device);
        // The flag is false here, the opposite of DefaultBoneCompiled.
        mAnimation.SetTrackRanges(ranges, false);
        mAnimation.ReadSkeleton(*set);
        mAnimation.AllocatePalette(mBoneMatrix.count);
    }
    // Registered only once fully built (see DefaultBoneCompiled).
    if (shader != nullptr) {
        // Registration comes after every building step, so a throw above never reaches
        // AddCompiled.
        boost::intrusive_ptr<DefaultParticleBoneCompiled> self(this);
        shader->AddCompiled(self);
    }
}

DefaultParticleBoneCompiled::~DefaultParticleBoneCompiled() = default;

// Not an override: the shader or another caller must invoke it by name to move the animation.
void DefaultParticleBoneCompiled::UpdateClock(float seconds)
{
    // Passes true, where DefaultBoneCompiled::Update passes false.
    mAnimation.Update(seconds, true);
}

int DefaultParticleBoneCompiled::GetSortKey() const
{
    // Every instance returns the same key 0.
    return 0;
}

void DefaultParticleBoneCompiled::Apply(boost::shared_ptr<VariableSet>& perInstance)
{
    ApplyBonePrograms(mPrograms, perInstance);
}

void DefaultParticleBoneCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                         boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                         boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                                         boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                         boost::shared_ptr<VariableSet>& perInstance)
{
    // No universe or pass check here, unlike DefaultBoneCompiled::Submit.
    SubmitWithNearestLight(*this, bucket, drawable, camera, sorter, perInstance);
}

void DefaultParticleBoneCompiled::Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    DrawBonePrograms(mPrograms, mBuffers, mAnimation.GetPalette(), mAnimation.GetPaletteSize(), device);
}

bool DefaultParticleBoneCompiled::IsActive()
{
    // Returns false whatever tracks are playing.
    return false;
}

const std::vector<std::string>& DefaultParticleBoneCompiled::GetTrackNames()
{
    return mAnimation.GetTrackNames();
}

void DefaultParticleBoneCompiled::SetTrackParameter(const std::string& track, float value)
{
    mAnimation.SetTrackFactor(track, value);
}

void DefaultParticleBoneCompiled::SetTrackSpeed(const std::string& track, float speed)
{
    mAnimation.SetTrackSpeed(track, speed);
}

void DefaultParticleBoneCompiled::PlayTrack(const std::string& track, bool loop)
{
    // The third argument is false, where the bone variant passes true and also logs.
    mAnimation.PlayTrack(track, loop, false);
}

void DefaultParticleBoneCompiled::StopTrack(const std::string& track)
{
    mAnimation.StopTrack(track);
}

void DefaultParticleBoneCompiled::SetTrackTime(const std::string& track, float time)
{
    mAnimation.SetTrackTime(track, time);
}

void DefaultParticleBoneCompiled::SetTrackVector(const std::string& track,
                                                 const Vl::Core::Math::Vector3<float>& vector)
{
    mAnimation.SetTrackVector(track, vector);
}

} // namespace Vl::Orrel::Shader::Shaders
