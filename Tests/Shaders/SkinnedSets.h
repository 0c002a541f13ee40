#pragma once
// Skinned variable sets for the bone shader tests: bones ("Bone<n>" variables holding one bone)
// and linear tracks ("Track..." variables) added to a mesh set.

#include "Compilers/CompileFixture.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Animation/Track.h"
#include "Orrel/Shader/Frequency.h"
#include "Orrel/Shader/ProgramParams.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

namespace SkinnedSets {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vec3 = Vl::Core::Math::Vector3<float>;
using LinearTrack = Vl::Orrel::Animation::TrackOf<Vl::Core::Math::InterpolatorLinear,
                                                  Vl::Core::Math::InterpolatorLinear>;

inline Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslation(x, y, z);
    return m;
}

// Adds the variable `variableName` holding a bone named `name` with that parent, initial matrix
// and (optional) first track name.
inline void AddBone(Vl::Orrel::Shader::VariableSet& set, const std::string& variableName,
                    const std::string& name, const std::string& parent,
                    const Matrix& init = Matrix(), const std::string& track = "")
{
    Vl::Orrel::Animation::Bone bone;
    bone.SetName(name);
    bone.SetParentName(parent);
    bone.SetInitMatrix(init);
    if (!track.empty()) {
        bone.AddAnimationTrackName(track);
    }
    Vl::Orrel::Shader::VariableDesc desc;
    desc.Name = variableName;
    desc.ElementType = Vl::Core::Reflection::GetTypeName<Vl::Orrel::Animation::Bone>();
    desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
    boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> variable(
        CompileTesting::MakeVariable(desc, std::vector<Vl::Orrel::Animation::Bone>{bone}));
    set.Add(variable);
}

// Adds a linear track named `name`; a translation key list and/or a rotation key list, each
// of keys at the given times (translation: the value (time, 0, 0) at each time; rotation: the
// identity).
inline boost::intrusive_ptr<LinearTrack> AddTrack(Vl::Orrel::Shader::VariableSet& set,
                                                  const std::string& name,
                                                  const std::vector<float>& translationTimes,
                                                  const std::vector<float>& rotationTimes = {})
{
    boost::intrusive_ptr<LinearTrack> track(new LinearTrack());
    Vl::Orrel::Shader::VariableDesc desc;
    desc.Name = name;
    desc.ElementType = Vl::Core::Reflection::GetTypeName<LinearTrack>();
    desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
    track->SetDescription(desc);
    for (float time : translationTimes) {
        track->AddTranslationKey(boost::make_shared<LinearTrack::TranslationKeyClass>(
            time, Vec3(time, 0.0f, 0.0f)));
    }
    for (float time : rotationTimes) {
        track->AddRotationKey(boost::make_shared<LinearTrack::RotationKeyClass>(
            time, Vl::Core::Math::Quaternion<float>()));
    }
    boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> variable(track);
    set.Add(variable);
    return track;
}

// A tetrahedron with a root "Hip" (variable "Bone0", at (1, 0, 0), moved by "Track0" whose
// translation runs with time along x) and its child "Knee" ("Bone1", at (0, 1, 0) from it,
// without a track).
inline boost::shared_ptr<Vl::Orrel::Shader::VariableSet> SkinnedTetrahedron()
{
    auto set = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
    AddBone(*set, "Bone1", "Knee", "Hip", Translation(0, 1, 0));
    AddBone(*set, "Bone0", "Hip", "Null", Translation(1, 0, 0), "Track0");
    AddTrack(*set, "Track0", {0.0f, 10.0f});
    return set;
}

inline Vl::Orrel::Shader::TrackParam Range(const std::string& name, float start, float end)
{
    Vl::Orrel::Shader::TrackParam range;
    range.Name = name;
    range.Start = start;
    range.End = end;
    return range;
}

} // namespace SkinnedSets
