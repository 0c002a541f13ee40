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
        if (this->Keys.empty()) {
            return V();
        }
        if (this->Keys.size() == 1) {
            return this->Keys.front()->GetValue();
        }
        const typename Base::Segment segment = this->Locate(time);
        Key& from = *this->Keys[segment.index];
        Key& to = *this->Keys[segment.index + 1];
        if constexpr (std::is_same_v<V, Quaternion<T>>) {
            return Slerp(from.GetValue(), to.GetValue(), segment.fraction);
        } else {
            const T span = to.Time - from.Time;
            if (!(span > T(0))) {
                return to.GetValue(); // two keys at one time: the later one holds
            }
            return from.GetValue() + (to.GetValue() - from.GetValue()) * (T(1) / span) *
                                         (segment.time - from.Time);
        }
    }
};

} // namespace Vl::Core::Math
