// Track evaluation with a steadily advancing time: the cost per call should not grow with the
// number of keys, since the interpolators resume their search at the last segment found.

#include "Orrel/Animation/Track.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cmath>

namespace {

using Vl::Core::Math::InterpolatorBezier;
using Vl::Core::Math::InterpolatorLinear;
using Vl::Core::Math::InterpolatorTCB;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Animation::TrackOf;

// Time between calls: four calls per one-second segment.
constexpr float TimeStep = 0.25f;

template <class K>
boost::shared_ptr<K> TranslationKey(float time)
{
    const Vector3<float> value(std::sin(time), std::cos(time), time);
    if constexpr (std::is_same_v<K, InterpolatorTCB<float, Vector3<float>>::Key>) {
        return boost::make_shared<K>(time, value, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f);
    } else if constexpr (std::is_same_v<K, InterpolatorBezier<float, Vector3<float>>::Key>) {
        return boost::make_shared<K>(time, value, value * 0.9f, value * 1.1f);
    } else {
        return boost::make_shared<K>(time, value);
    }
}

template <class K>
boost::shared_ptr<K> RotationKey(float time)
{
    auto key = boost::make_shared<K>();
    key->Time = time;
    key->Value.FromAxisAngle(0.5f * time, Vector3<float>(0.0f, 1.0f, 0.0f));
    return key;
}

// One key per second on both lists; time runs from 0 to the last key and starts again.
template <class C>
void BM_GetTransformAdvancing(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    C track;
    for (int i = 0; i < keys; ++i) {
        const float time = static_cast<float>(i);
        track.AddTranslationKey(TranslationKey<typename C::TranslationKeyClass>(time));
        track.AddRotationKey(RotationKey<typename C::RotationKeyClass>(time));
    }
    const float end = static_cast<float>(keys - 1);
    float time = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.GetTransform(time));
        time += TimeStep;
        if (time > end) {
            time = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(keys);
}

using Linear = TrackOf<InterpolatorLinear, InterpolatorLinear>;
using TCB = TrackOf<InterpolatorTCB, InterpolatorTCB>;
using Bezier = TrackOf<InterpolatorBezier, InterpolatorBezier>;

BENCHMARK_TEMPLATE(BM_GetTransformAdvancing, Linear)->RangeMultiplier(10)->Range(10, 10000)->Complexity();
BENCHMARK_TEMPLATE(BM_GetTransformAdvancing, TCB)->RangeMultiplier(10)->Range(10, 10000)->Complexity();
BENCHMARK_TEMPLATE(BM_GetTransformAdvancing, Bezier)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

} // namespace
