#pragma once
// Linear key interpolation: straight lines between translations, Slerp between rotations.
// Takes the base keys.

#include "Core/Math/Interpolator.h"

#include <type_traits>

namespace Vl::Core::Math {

template <typename T, typename V>
class InterpolatorLinear : public Interpolator<T, V> {
public:
    using Base = Interpolator<T, V>;
    using typename Base::Key;

    V Interpolate(T time) override
    {
        if constexpr (std::is_same_v<V, Quaternion<T>>) {
            return this->SlerpBetweenKeys(time);
        } else {
            return this->InterpolateWith(time, [this](const typename Base::Segment& segment) {
                Key& from = *this->Keys[segment.index];
                Key& to = *this->Keys[segment.index + 1];
                const T span = to.Time - from.Time;
                if (!(span > T(0))) {
                    return to.GetValue(); // two keys at one time: the later one holds
                }
                return from.GetValue() + (to.GetValue() - from.GetValue()) * (T(1) / span) *
                                             (segment.time - from.Time);
            });
        }
    }
};

} // namespace Vl::Core::Math
