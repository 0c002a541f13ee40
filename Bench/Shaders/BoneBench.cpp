// One clock step of a skinned mesh: advance the clock, evaluate every track, pose the bone tree
// and pack the palette. The step should allocate nothing and grow linearly with the bones.

#include "Support/AllocationCount.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Animation/Track.h"
#include "Orrel/Shader/Frequency.h"
#include "Orrel/Shader/Shaders/BoneAnimation.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Reflection/TypeOf.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

namespace {

using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Animation::Bone;
using Vl::Orrel::Shader::VariableDesc;
using Vl::Orrel::Shader::VariableSet;
using LinearTrack = Vl::Orrel::Animation::TrackOf<Vl::Core::Math::InterpolatorLinear,
                                                  Vl::Core::Math::InterpolatorLinear>;

// Keys sit at t = 0 through 29, so each track spans 29 seconds; the benchmark's range ends at
// KeysPerTrack - 1 to match.
constexpr int KeysPerTrack = 30;

// A skeleton of `bones` bones, each the child of the bone half its number (a balanced tree),
// each moved by its own track of KeysPerTrack keys one second apart.
boost::shared_ptr<VariableSet> Skeleton(int bones)
{
    // Each bone adds two variables, "Bone<b>" and "Track<b>", so the set holds 2 × bones entries.
    auto set = boost::make_shared<VariableSet>();
    for (int b = 0; b < bones; ++b) {
        Bone bone;
        bone.SetName("b" + std::to_string(b));
        // Bone b hangs from bone (b - 1) / 2, e.g. bones 5 and 6 both from b2; a parent is always
        // added before its children.
        bone.SetParentName(b == 0 ? "Null" : "b" + std::to_string((b - 1) / 2));
        // Every bone rests one unit up along y from its parent.
        bone.GetInitMatrix().SetTranslation(0.0f, 1.0f, 0.0f);
        bone.AddAnimationTrackName("Track" + std::to_string(b));
        VariableDesc desc;
        desc.Name = "Bone" + std::to_string(b);
        desc.ElementType = Vl::Core::Reflection::GetTypeName<Bone>();
        desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
        desc.Size = 1;
        boost::intrusive_ptr<Vl::Orrel::Shader::Variable<Bone>> variable(
            new Vl::Orrel::Shader::Variable<Bone>());
        variable->SetDescription(desc);
        variable->Write(&bone, 1);
        boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> asVariable(variable);
        set->Add(asVariable);

        boost::intrusive_ptr<LinearTrack> track(new LinearTrack());
        // The description is reused from the bone, so Frequency stays Set; only name, type and
        // size change.
        desc.Name = "Track" + std::to_string(b);
        desc.ElementType = Vl::Core::Reflection::GetTypeName<LinearTrack>();
        desc.Size = 0;
        track->SetDescription(desc);
        for (int k = 0; k < KeysPerTrack; ++k) {
            // Translation x follows sin(t) while the rotation about z grows 0.1 radian per second,
            // reaching 2.9 at the last key.
            const float t = float(k);
            track->AddTranslationKey(boost::make_shared<LinearTrack::TranslationKeyClass>(
                t, Vector3<float>(std::sin(t), 1.0f, 0.0f)));
            Quaternion<float> rotation;
            rotation.FromAxisAngle(0.1f * t, Vector3<float>(0.0f, 0.0f, 1.0f));
            track->AddRotationKey(boost::make_shared<LinearTrack::RotationKeyClass>(t, rotation));
        }
        boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> trackVariable(track);
        set->Add(trackVariable);
    }
    return set;
}

void BM_BoneClockStep(benchmark::State& state)
{
    // 16, 64, 256 and 1024 bones, from Range with multiplier 4.
    const int bones = int(state.range(0));
    auto set = Skeleton(bones);
    Vl::Orrel::Shader::Shaders::BoneAnimation animation;
    Vl::Orrel::Shader::TrackParam range;
    range.Name = "Track01";
    range.Start = 0.0f;
    range.End = float(KeysPerTrack - 1);
    animation.SetTrackRanges({range}, true);
    // Ranges, skeleton and palette are all set up before the count is read, so their allocations
    // are left out.
    animation.ReadSkeleton(*set);
    animation.AllocatePalette(bones);

    const long before = Vl::Bench::AllocationCount().load();
    for (auto _ : state) {
        animation.Update(1.0f / 60.0f, false);
        // Keeps the palette read so the step is not optimised away.
        benchmark::DoNotOptimize(animation.GetPalette());
    }
    // Average allocations per timed step, e.g. 2000 over 1000 iterations reports 2.
    state.counters["allocations/step"] = benchmark::Counter(
        double(Vl::Bench::AllocationCount().load() - before) / double(state.iterations()));
    // With Complexity(oN) the library fits the time per step against the bone count.
    state.SetComplexityN(bones);
}

BENCHMARK(BM_BoneClockStep)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

} // namespace
