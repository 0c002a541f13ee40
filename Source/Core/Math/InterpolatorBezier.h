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

    // Throws for a null key or one that is not an InterpolatorBezier rotation key.
    void AddKey(const KeyPtr& key) override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
        Base::AddKey(key);
    }
    void InsertKey(const KeyPtr& key) override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
        Base::InsertKey(key);
    }

    // Slerp between the two keys of the segment.
    Quaternion<T> Interpolate(T time) override
    {
        if (this->Keys.empty()) {
            return Quaternion<T>();
        }
        if (this->Keys.size() == 1) {
            return this->Keys.front()->GetValue();
        }
        const typename Base::Segment segment = this->Locate(time);
        return Slerp(this->Keys[segment.index]->GetValue(),
                     this->Keys[segment.index + 1]->GetValue(), segment.fraction);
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

    // Throws for a null key or one that is not an InterpolatorBezier translation key.
    void AddKey(const KeyPtr& key) override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
        Base::AddKey(key);
    }
    void InsertKey(const KeyPtr& key) override
    {
        Base::template RequireKey<Key>(key, "InterpolatorBezier");
        Base::InsertKey(key);
    }

    Vector3<T> Interpolate(T time) override
    {
        if (this->Keys.empty()) {
            return Vector3<T>();
        }
        if (this->Keys.size() == 1) {
            return this->Keys.front()->GetValue();
        }
        const typename Base::Segment segment = this->Locate(time);
        Key& from = this->template KeyAt<Key>(segment.index);
        Key& to = this->template KeyAt<Key>(segment.index + 1);
        const T u = segment.fraction;
        const T v = T(1) - u;
        return from.GetValue() * (v * v * v) + from.OutControl * (T(3) * u * v * v) +
               to.InControl * (T(3) * u * u * v) + to.GetValue() * (u * u * u);
    }
};

} // namespace Vl::Core::Math
