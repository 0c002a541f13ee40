#pragma once
// Kochanek-Bartels (tension, continuity, bias) key interpolation with ease. Translations follow
// a cubic Hermite curve whose tangents are updated as keys are added; rotations keep their TCB
// parameters (stored and saved) but blend exactly as the linear kind, with Slerp.

#include "Core/Math/Interpolator.h"

namespace Vl::Core::Math {

template <typename T, typename V>
class InterpolatorTCB;

template <typename T>
class InterpolatorTCB<T, Quaternion<T>> : public Interpolator<T, Quaternion<T>> {
public:
    using Base = Interpolator<T, Quaternion<T>>;
    using typename Base::KeyPtr;

    class Key : public Base::Key {
    public:
        Key() = default;
        Key(T time, const Quaternion<T>& value, T tension, T continuity, T bias, T easeFrom,
            T easeTo)
            : Base::Key(time, value),
              Tension(tension),
              Continuity(continuity),
              Bias(bias),
              EaseFrom(easeFrom),
              EaseTo(easeTo)
        {
        }

        T Tension = T(0);
        T Continuity = T(0);
        T Bias = T(0);
        T EaseFrom = T(0);
        T EaseTo = T(0);
    };

    Quaternion<T> Interpolate(T time) override
    {
        return this->SlerpBetweenKeys(time);
    }

protected:
    // Throws for a null key or one that is not an InterpolatorTCB rotation key.
    void CheckKey(const KeyPtr& key) const override
    {
        Base::template RequireKey<Key>(key, "InterpolatorTCB");
    }
};

template <typename T>
class InterpolatorTCB<T, Vector3<T>> : public Interpolator<T, Vector3<T>> {
public:
    using Base = Interpolator<T, Vector3<T>>;
    using typename Base::KeyPtr;

    class Key : public Base::Key {
    public:
        Key() = default;
        Key(T time, const Vector3<T>& value, T tension, T continuity, T bias, T easeFrom,
            T easeTo)
            : Base::Key(time, value),
              Tension(tension),
              Continuity(continuity),
              Bias(bias),
              EaseFrom(easeFrom),
              EaseTo(easeTo)
        {
        }

        Vector3<T> InTangent;  // shapes the segment ending at this key; set by AddKey
        Vector3<T> OutTangent; // shapes the segment starting at this key; set by AddKey
        T Tension = T(0);
        T Continuity = T(0);
        T Bias = T(0);
        T EaseFrom = T(0); // ease of the segment leaving this key
        T EaseTo = T(0);   // ease of the segment arriving at this key
    };

    // Appends the key and updates the tangents it affects: with two keys both ends of the one
    // segment; from three keys on, the previous last key (inner rule) and the new last key (end
    // rule), and key 0 (start rule) when the third key arrives. Throws for a null key or one
    // that is not an InterpolatorTCB translation key (CheckKey).
    void AddKey(const KeyPtr& key) override
    {
        Base::AddKey(key);
        UpdateTangents(static_cast<int>(this->Keys.size()));
    }

    // Places the key by time, then computes every tangent again as if the keys had been added
    // in their new order.
    void InsertKey(const KeyPtr& key) override
    {
        Base::InsertKey(key);
        for (int n = 2; n <= static_cast<int>(this->Keys.size()); ++n) {
            UpdateTangents(n);
        }
    }

    Vector3<T> Interpolate(T time) override
    {
        return this->InterpolateWith(time, [this](const typename Base::Segment& segment) {
            Key& from = At(segment.index);
            Key& to = At(segment.index + 1);
            const T u = Ease(segment.fraction, from.EaseFrom, to.EaseTo);
            const T u2 = u * u;
            const T u3 = u2 * u;
            const T h1 = T(2) * u3 - T(3) * u2 + T(1);
            const T h2 = T(3) * u2 - T(2) * u3;
            const T h3 = u3 - T(2) * u2 + u;
            const T h4 = u3 - u2;
            return from.GetValue() * h1 + to.GetValue() * h2 + from.OutTangent * h3 +
                   to.InTangent * h4;
        });
    }

    // Maps the fraction u (0 .. 1) with ease-from a and ease-to b: 0 to 0 and 1 to 1, the
    // identity when a = b = 0. With b = 0 the end case is reached only at u = 1 and gives 1.
    static T Ease(T u, T a, T b)
    {
        const T sum = a + b;
        if (sum == T(0)) {
            return u;
        }
        if (sum > T(1)) {
            a /= sum;
            b /= sum;
        }
        const T k = T(1) / (T(2) - a - b);
        if (u < a) {
            return (k / a) * u * u;
        }
        if (u < T(1) - b) {
            return k * (T(2) * u - a);
        }
        if (b == T(0)) {
            return T(1); // the formula below would be 0 / 0 here
        }
        const T rest = T(1) - u;
        return T(1) - (k / b) * rest * rest;
    }

protected:
    // Throws for a null key or one that is not an InterpolatorTCB translation key.
    void CheckKey(const KeyPtr& key) const override
    {
        Base::template RequireKey<Key>(key, "InterpolatorTCB");
    }

private:
    Key& At(int index) const { return this->template KeyAt<Key>(index); }

    // The tangent updates of the n-th key's arrival (the first n keys of the list).
    void UpdateTangents(int n)
    {
        if (n < 2) {
            return;
        }
        if (n == 2) {
            Key& k0 = At(0);
            Key& k1 = At(1);
            const Vector3<T> d = k1.GetValue() - k0.GetValue();
            k0.OutTangent = d * (T(1) - k0.Tension);
            k1.InTangent = d * (T(1) - k1.Tension);
            return;
        }
        if (n == 3) {
            StartRule();
        }
        InnerRule(n - 2);
        EndRule(n - 1);
    }

    // (t1 - t0) / (t2 - t0), or one half when t2 = t0 (keys at one time), so that tangents
    // stay finite.
    static T SpanRatio(T t0, T t1, T t2)
    {
        const T whole = t2 - t0;
        return whole > T(0) ? (t1 - t0) / whole : T(0.5);
    }

    void StartRule()
    {
        Key& k0 = At(0);
        const Vector3<T>& p0 = k0.GetValue();
        const Vector3<T> d = At(2).GetValue() - p0;
        const Vector3<T> e = At(1).GetValue() - p0;
        const T k = T(0.25) - SpanRatio(k0.Time, At(1).Time, At(2).Time) / T(2);
        const Vector3<T> half = d * T(0.5);
        k0.OutTangent = (half + (e - half) * T(1.5) + d * k) * (T(1) - k0.Tension);
    }

    void InnerRule(int i)
    {
        Key& key = At(i);
        const Vector3<T>& p = key.GetValue();
        const Vector3<T> a = p - At(i - 1).GetValue();
        const Vector3<T> d = At(i + 1).GetValue() - p;
        const T t = T(1) - key.Tension;
        const T c = key.Continuity;
        const T b = key.Bias;
        key.InTangent = a * (t * (T(1) - c) * (T(1) + b) / T(2)) +
                        d * (t * (T(1) + c) * (T(1) - b) / T(2));
        key.OutTangent = a * (t * (T(1) + c) * (T(1) + b) / T(2)) +
                         d * (t * (T(1) - c) * (T(1) - b) / T(2));
    }

    void EndRule(int last)
    {
        Key& key = At(last);
        const Vector3<T>& p = key.GetValue();
        Key& previous = At(last - 1);
        Key& before = At(last - 2);
        // (tL - tL-1) / (tL - tL-2), the mirror of the start rule's ratio.
        const T whole = key.Time - before.Time;
        const T ratio = whole > T(0) ? (key.Time - previous.Time) / whole : T(0.5);
        key.InTangent =
            ((p - previous.GetValue()) * T(1.5) - (p - before.GetValue()) * (ratio / T(2))) *
            (T(1) - key.Tension);
    }
};

} // namespace Vl::Core::Math
