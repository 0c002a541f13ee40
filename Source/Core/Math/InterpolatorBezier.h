#pragma once
// Cubic Bezier key interpolation. Translation keys carry an incoming and an outgoing control
// point (positions, not offsets); rotation keys carry only a rotation and blend with Slerp.

#include "Core/Math/Interpolator.h"

namespace Vl::Core::Math {

template <typename T, typename V>
class InterpolatorBezier;

template <typename T>
class InterpolatorBezier<T, Quaternion<T>> : public Interpolator<T, Quaternion<T>> {
public:
    using Base = Interpolator<T, Quaternion<T>>;
    using typename Base::KeyPtr;

    class Key : public Base::Key {
    public:
        Key() = default;
        Key(T time, const Quaternion<T>& value) : Base::Key(time, value) {}
    };

    // Slerp between the two keys of the segment.
    Quaternion<T> Interpolate(T time) override
    {
        return this->SlerpBetweenKeys(time);
    }

protected:
    // Throws for a null key or one that is not an InterpolatorBezier rotation key.
    void CheckKey(const KeyPtr& key) const override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
    }
};

template <typename T>
class InterpolatorBezier<T, Vector3<T>> : public Interpolator<T, Vector3<T>> {
public:
    using Base = Interpolator<T, Vector3<T>>;
    using typename Base::KeyPtr;

    class Key : public Base::Key {
    public:
        Key() = default;
        Key(T time, const Vector3<T>& value, const Vector3<T>& inControl,
            const Vector3<T>& outControl)
            : Base::Key(time, value), InControl(inControl), OutControl(outControl)
        {
        }

        Vector3<T> InControl;  // control point of the segment ending at this key
        Vector3<T> OutControl; // control point of the segment starting at this key
    };

    Vector3<T> Interpolate(T time) override
    {
        return this->InterpolateWith(time, [this](const typename Base::Segment& segment) {
            Key& from = this->template KeyAt<Key>(segment.index);
            Key& to = this->template KeyAt<Key>(segment.index + 1);
            const T u = segment.fraction;
            const T v = T(1) - u;
            return from.GetValue() * (v * v * v) + from.OutControl * (T(3) * u * v * v) +
                   to.InControl * (T(3) * u * u * v) + to.GetValue() * (u * u * u);
        });
    }

protected:
    // Throws for a null key or one that is not an InterpolatorBezier translation key.
    void CheckKey(const KeyPtr& key) const override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
    }
};

} // namespace Vl::Core::Math
