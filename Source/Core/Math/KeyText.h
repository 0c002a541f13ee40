#pragma once
// Text form of interpolator keys: the key's numbers separated by ";", each written in general
// notation with six significant digits and read back as decimal numbers. Rotations are written
// as time, axis x, y, z and angle (radians). Fields that a text does not supply read as 0.
//
//   Linear translation     time;x;y;z
//   Linear rotation        time;axis x;axis y;axis z;angle
//   TCB translation        time;x;y;z;tension;continuity;bias;ease from;ease to
//   TCB rotation           time;axis x;axis y;axis z;angle;tension;continuity;bias;ease from;ease to
//   Bezier translation     time;x;y;z;in control x;y;z;out control x;y;z
//   Bezier rotation        time;axis x;axis y;axis z;angle

#include "Core/Math/InterpolatorBezier.h"
#include "Core/Math/InterpolatorLinear.h"
#include "Core/Math/InterpolatorTCB.h"
#include "Core/Math/ScanNumber.h"

#include <boost/make_shared.hpp>

#include <cctype>
#include <charconv>
#include <string>

namespace Vl::Core::Math {

// Reads up to count ";"-separated numbers of text into values, each as the scan directive "%f"
// reads it (ScanNumber.h: out of range gives an infinity or 0 for that field alone). Reading
// stops at the first field that is missing or not a number; that field and all after it are 0.
// Returns the number of fields read.
inline int ReadKeyNumbers(const std::string& text, float* values, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    while (read < count) {
        if (read > 0) {
            if (p == end || *p != ';') {
                break;
            }
            ++p;
        }
        float value = 0.0f;
        const char* next = ScanFloat(p, end, value);
        if (next == p) {
            break;
        }
        values[read++] = value;
        p = next;
    }
    for (int i = read; i < count; ++i) {
        values[i] = 0.0f;
    }
    return read;
}

// The count numbers in general notation with six significant digits, separated by ";".
inline std::string WriteKeyNumbers(const float* values, int count)
{
    std::string text;
    char buffer[32];
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ';';
        }
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof(buffer), values[i], std::chars_format::general, 6);
        text.append(buffer, result.ptr);
    }
    return text;
}

// Fields of one key class as numbers, in text order; specialised for each key class below.
template <typename K>
struct KeyFields;

namespace Detail {

inline void RotationToNumbers(const Quaternion<float>& q, float* out)
{
    float angle = 0.0f;
    Vector3<float> axis;
    q.ToAxisAngle(angle, axis);
    out[0] = axis.x;
    out[1] = axis.y;
    out[2] = axis.z;
    out[3] = angle;
}

inline Quaternion<float> RotationFromNumbers(const float* in)
{
    Quaternion<float> q;
    q.FromAxisAngle(in[3], Vector3<float>(in[0], in[1], in[2]));
    return q;
}

} // namespace Detail

template <>
struct KeyFields<Interpolator<float, Vector3<float>>::Key> {
    using Key = Interpolator<float, Vector3<float>>::Key;
    static constexpr int Count = 4;
    static void ToNumbers(Key& key, float* out)
    {
        const Vector3<float>& p = key.GetValue();
        out[0] = key.Time;
        out[1] = p.x;
        out[2] = p.y;
        out[3] = p.z;
    }
    static void FromNumbers(Key& key, const float* in)
    {
        key.Time = in[0];
        key.GetValue() = Vector3<float>(in[1], in[2], in[3]);
    }
};

template <>
struct KeyFields<Interpolator<float, Quaternion<float>>::Key> {
    using Key = Interpolator<float, Quaternion<float>>::Key;
    static constexpr int Count = 5;
    static void ToNumbers(Key& key, float* out)
    {
        out[0] = key.Time;
        Detail::RotationToNumbers(key.GetValue(), out + 1);
    }
    static void FromNumbers(Key& key, const float* in)
    {
        key.Time = in[0];
        key.GetValue() = Detail::RotationFromNumbers(in + 1);
    }
};

template <>
struct KeyFields<InterpolatorBezier<float, Quaternion<float>>::Key>
    : KeyFields<Interpolator<float, Quaternion<float>>::Key> {
};

// A TCB key: its base key's numbers, then tension, continuity, bias, ease from and ease to.
template <class Value>
struct TcbKeyFields {
    using Key = typename InterpolatorTCB<float, Value>::Key;
    using Base = KeyFields<typename Interpolator<float, Value>::Key>;
    static constexpr int Count = Base::Count + 5;
    static void ToNumbers(Key& key, float* out)
    {
        Base::ToNumbers(key, out);
        float* tcb = out + Base::Count;
        tcb[0] = key.Tension;
        tcb[1] = key.Continuity;
        tcb[2] = key.Bias;
        tcb[3] = key.EaseFrom;
        tcb[4] = key.EaseTo;
    }
    static void FromNumbers(Key& key, const float* in)
    {
        Base::FromNumbers(key, in);
        const float* tcb = in + Base::Count;
        key.Tension = tcb[0];
        key.Continuity = tcb[1];
        key.Bias = tcb[2];
        key.EaseFrom = tcb[3];
        key.EaseTo = tcb[4];
    }
};

template <>
struct KeyFields<InterpolatorTCB<float, Vector3<float>>::Key> : TcbKeyFields<Vector3<float>> {
};

template <>
struct KeyFields<InterpolatorTCB<float, Quaternion<float>>::Key>
    : TcbKeyFields<Quaternion<float>> {
};

template <>
struct KeyFields<InterpolatorBezier<float, Vector3<float>>::Key> {
    using Key = InterpolatorBezier<float, Vector3<float>>::Key;
    using Base = KeyFields<Interpolator<float, Vector3<float>>::Key>;
    static constexpr int Count = 10;
    static void ToNumbers(Key& key, float* out)
    {
        Base::ToNumbers(key, out);
        out[4] = key.InControl.x;
        out[5] = key.InControl.y;
        out[6] = key.InControl.z;
        out[7] = key.OutControl.x;
        out[8] = key.OutControl.y;
        out[9] = key.OutControl.z;
    }
    static void FromNumbers(Key& key, const float* in)
    {
        Base::FromNumbers(key, in);
        key.InControl = Vector3<float>(in[4], in[5], in[6]);
        key.OutControl = Vector3<float>(in[7], in[8], in[9]);
    }
};

// The text of a key of class K.
template <typename K>
std::string WriteKeyText(K& key)
{
    float numbers[KeyFields<K>::Count];
    KeyFields<K>::ToNumbers(key, numbers);
    return WriteKeyNumbers(numbers, KeyFields<K>::Count);
}

// A new key of class K from its text; missing fields are 0 (a rotation without its angle or
// axis is the identity).
template <typename K>
boost::shared_ptr<K> ReadKeyText(const std::string& text)
{
    float numbers[KeyFields<K>::Count];
    ReadKeyNumbers(text, numbers, KeyFields<K>::Count);
    boost::shared_ptr<K> key = boost::make_shared<K>();
    KeyFields<K>::FromNumbers(*key, numbers);
    return key;
}

} // namespace Vl::Core::Math
