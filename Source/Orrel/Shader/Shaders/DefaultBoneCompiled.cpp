/*
 * Runs the bone shader's compiled object by handing nearly all work to three members: the program
 * set draws, the buffer pair holds the set's geometry, and the bone animation owns the tracks, the
 * skeleton and the palette. The constructor fills them in that order and only then registers the
 * object with its shader. Update advances the animation, Draw passes the animation's palette and
 * its size to DrawBonePrograms, and every animation-controller call forwards the track name
 * unchanged to the animation. Submit sends work only in the first pass of the bone shader class's
 * universe.
 */
#include "Orrel/Shader/Shaders/DefaultBoneCompiled.h"

#include "Orrel/Shader/Shaders/BoneDrawing.h"
#include "Orrel/Shader/Shaders/BoneShader.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/Submission.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Log.h"

namespace Vl::Orrel::Shader::Shaders {

// The one static reflection type shared by every instance; GetType returns it unless the object is
// scripted.
DefaultBoneCompiled::DefaultBoneCompiledType DefaultBoneCompiled::sDefaultBoneCompiledType;

DefaultBoneCompiled::DefaultBoneCompiled() = default;

DefaultBoneCompiled::DefaultBoneCompiled(
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
    boost::shared_ptr<VariableSet>& set, const ProgramSet& programs,
    const std::vector<TrackParam>& ranges, BoneShader* shader,
    const Vl::Orrel::Rendering::ParameterDesc& boneMatrix)
    : mBoneMatrix(boneMatrix)
{
    // An empty program set skips every building step, so buffers, ranges, skeleton and palette
    // stay default, yet the object is still registered below when a shader is given.
    if (programs.HasAny()) {
        mPrograms = programs;
        mPrograms.Seed();
        mBuffers.Create(set, device);
        // The flag is true here and in PlayTrack, while DefaultParticleBoneCompiled passes false
        // to the same two calls.
        mAnimation.SetTrackRanges(ranges, true);
        mAnimation.ReadSkeleton(*set);
        // The palette is sized from the description's count, not from the number of bones
        // ReadSkeleton found.
        mAnimation.AllocatePalette(mBoneMatrix.count);
    }
    // Registered only once fully built, so that a failed construction leaves the shader
    // nothing that points into the discarded object.
    if (shader != nullptr) {
        // Wraps this in a counted pointer so AddCompiled gets a reference; it is reached only
        // after every step above has returned without throwing.
        boost::intrusive_ptr<DefaultBoneCompiled> self(this);
        shader->AddCompiled(self);
    }
}

DefaultBoneCompiled::~DefaultBoneCompiled() = default;

const Vl::Core::Reflection::IType& DefaultBoneCompiled::GetType() const
{
    // A scripted object reports the script wrapper's type instead of the static one.
    return IsScripted() ? ScriptWrapper::GetType() : sDefaultBoneCompiledType;
}

void DefaultBoneCompiled::Update(float seconds)
{
    // Passes false, where the particle-bone object's UpdateClock passes true.
    mAnimation.Update(seconds, false);
}

int DefaultBoneCompiled::GetSortKey() const
{
    // Every instance returns the same key 0, so sorting never orders bone objects among
    // themselves.
    return 0;
}

void DefaultBoneCompiled::Apply(boost::shared_ptr<VariableSet>& perInstance)
{
    ApplyBonePrograms(mPrograms, perInstance);
}

void DefaultBoneCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                 boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                 boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                                 boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                 boost::shared_ptr<VariableSet>& perInstance)
{
    // In any other pass of the universe, nothing is submitted and no light is looked up.
    if (!BoneShader::GetBoneClassUniverse().IsFirstPass()) {
        return;
    }
    SubmitWithNearestLight(*this, bucket, drawable, camera, sorter, perInstance);
}

void DefaultBoneCompiled::Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    DrawBonePrograms(mPrograms, mBuffers, mAnimation.GetPalette(), mAnimation.GetPaletteSize(), device);
}

bool DefaultBoneCompiled::IsActive()
{
    // Returns false whatever tracks are playing.
    return false;
}

const std::vector<std::string>& DefaultBoneCompiled::GetTrackNames()
{
    return mAnimation.GetTrackNames();
}

void DefaultBoneCompiled::SetTrackParameter(const std::string& track, float value)
{
    mAnimation.SetTrackFactor(track, value);
}

void DefaultBoneCompiled::SetTrackSpeed(const std::string& track, float speed)
{
    mAnimation.SetTrackSpeed(track, speed);
}

void DefaultBoneCompiled::PlayTrack(const std::string& track, bool loop)
{
    // Logs the track name before forwarding, even when the animation has no such track.
    VL_LOG_AT(1, "Orrel\\Shader\\Shaders\\DefaultBoneCompiled", 556,
              "Play track called: " + track);
    // The third argument is true here and false in the particle-bone variant.
    mAnimation.PlayTrack(track, loop, true);
}

void DefaultBoneCompiled::StopTrack(const std::string& track)
{
    mAnimation.StopTrack(track);
}

void DefaultBoneCompiled::SetTrackTime(const std::string& track, float time)
{
    mAnimation.SetTrackTime(track, time);
}

void DefaultBoneCompiled::SetTrackVector(const std::string& track,
                                         const Vl::Core::Math::Vector3<float>& vector)
{
    mAnimation.SetTrackVector(track, vector);
}

} // namespace Vl::Orrel::Shader::Shaders
