#pragma once
// Helpers shared by the track tests: keys of every kind and a walk over the nine track classes.

#include "Orrel/Animation/Track.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <type_traits>

namespace Vl::Orrel::Animation::Testing {

using Vl::Core::Math::InterpolatorBezier;
using Vl::Core::Math::InterpolatorLinear;
using Vl::Core::Math::InterpolatorTCB;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;

template <class T>
struct Tag {
    using Type = T;
};

// Calls f(Tag<C>{}) for each of the nine track classes C, in the factory's order.
template <class F>
void ForEachTrackClass(F&& f)
{
#define VL_TRACK(TranslationKind, RotationKind)                                                   \
    f(Tag<TrackOf<Vl::Core::Math::TranslationKind, Vl::Core::Math::RotationKind>>{});
#include "Orrel/Animation/TrackClasses.inc"
#undef VL_TRACK
}

inline Quaternion<float> AxisAngle(float angle, const Vector3<float>& axis)
{
    Quaternion<float> q;
    q.FromAxisAngle(angle, axis);
    return q;
}

// A translation key of class K; i varies the kind's own fields (TCB parameters, Bezier control
// points) so that every field takes part.
template <class K>
boost::shared_ptr<K> TranslationKey(float time, const Vector3<float>& value, int i = 0)
{
    using Linear = InterpolatorLinear<float, Vector3<float>>::Key;
    using TCB = InterpolatorTCB<float, Vector3<float>>::Key;
    using Bezier = InterpolatorBezier<float, Vector3<float>>::Key;
    if constexpr (std::is_same_v<K, TCB>) {
        return boost::make_shared<TCB>(time, value, 0.25f * i, -0.5f + 0.25f * i, 0.125f * i,
                                       0.25f, 0.5f);
    } else if constexpr (std::is_same_v<K, Bezier>) {
        return boost::make_shared<Bezier>(time, value, value - Vector3<float>(0.5f, 1.0f, 0.0f),
                                          value + Vector3<float>(1.25f, 0.0f, -0.5f * i));
    } else {
        static_assert(std::is_same_v<K, Linear>);
        return boost::make_shared<Linear>(time, value);
    }
}

// A rotation key of class K.
template <class K>
boost::shared_ptr<K> RotationKey(float time, const Quaternion<float>& value, int i = 0)
{
    using TCB = InterpolatorTCB<float, Quaternion<float>>::Key;
    if constexpr (std::is_same_v<K, TCB>) {
        return boost::make_shared<TCB>(time, value, 0.5f, 0.25f * i, -0.25f, 0.0f, 1.0f);
    } else {
        auto key = boost::make_shared<K>();
        key->Time = time;
        key->Value = value;
        return key;
    }
}

// A track of class C with three translation and three rotation keys of its kinds.
template <class C>
boost::intrusive_ptr<C> MakeFilledTrack(const std::string& name)
{
    boost::intrusive_ptr<C> track(new C());
    Vl::Orrel::Shader::VariableDesc desc;
    desc.Name = name;
    desc.ElementType = Vl::Core::Reflection::GetTypeName<ITrack>();
    desc.Size = 1;
    desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
    desc.Shareable = true;
    track->SetDescription(desc);
    using TK = typename C::TranslationKeyClass;
    using RK = typename C::RotationKeyClass;
    track->AddTranslationKey(TranslationKey<TK>(0.0f, Vector3<float>(1.0f, 2.0f, 3.0f), 0));
    track->AddTranslationKey(TranslationKey<TK>(1.0f, Vector3<float>(-2.5f, 0.5f, 4.0f), 1));
    track->AddTranslationKey(TranslationKey<TK>(2.5f, Vector3<float>(3.0f, -1.0f, 0.25f), 2));
    track->AddRotationKey(RotationKey<RK>(0.0f, AxisAngle(0.5f, Vector3<float>(0.0f, 0.6f, 0.8f)), 0));
    track->AddRotationKey(RotationKey<RK>(1.5f, AxisAngle(1.25f, Vector3<float>(1.0f, 0.0f, 0.0f)), 1));
    track->AddRotationKey(RotationKey<RK>(3.0f, AxisAngle(2.0f, Vector3<float>(0.0f, 0.0f, 1.0f)), 2));
    return track;
}

} // namespace Vl::Orrel::Animation::Testing
