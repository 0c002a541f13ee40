/*
 * Gives the maths tests comparisons within a tolerance and a reproducible source of random values.
 * Each Near overload compares component by component against an absolute tolerance and returns a
 * gtest AssertionResult, so EXPECT_TRUE(Near(...)) prints both values, or the first differing
 * matrix element, when it fails. Random owns one mt19937 started from a fixed seed, so the values
 * a test sees depend only on the order of its calls.
 */
#pragma once
// Shared helpers of the maths tests: comparisons within a tolerance and seeded random values.

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Vl::Core::Math::Testing {

using Vec3 = Vector3<float>;
using Quat = Quaternion<float>;
using Mat = Matrix4x4<float>;

inline ::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const Quat& a, const Quat& b, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", "
                                         << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z
                                         << ", " << b.w << ")";
}

inline ::testing::AssertionResult Near(const Mat& a, const Mat& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        // Written as !(difference <= tolerance) so that a NaN element fails; in the vector and
        // quaternion overloads the && chain fails on NaN the same way.
        if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// A seeded generator so that every run checks the same values.
class Random {
public:
    explicit Random(unsigned seed = 12345) : mEngine(seed) {}

    float Uniform(float low, float high)
    {
        // Values fall in [low, high).
        return std::uniform_real_distribution<float>(low, high)(mEngine);
    }
    int Integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mEngine); }
    unsigned Bits() { return static_cast<unsigned>(mEngine()); }
    Vec3 Vector(float range) { return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)}; }
    // A direction of length 0.5 .. 2 (never near zero).
    Vec3 Axis()
    {
        Vec3 axis;
        // Rejects samples shorter than 0.3 so the division stays away from zero, then rescales: a
        // sample of length 0.5 with a draw of 1.5 is multiplied by 3.
        do {
            axis = Vector(1.0f);
        } while (axis.Length() < 0.3f);
        return axis * (Uniform(0.5f, 2.0f) / axis.Length());
    }
    Quat Rotation()
    {
        Quat q;
        q.FromAxisAngle(Uniform(-3.0f, 3.0f), Axis());
        return q;
    }

private:
    std::mt19937 mEngine;
};

} // namespace Vl::Core::Math::Testing
