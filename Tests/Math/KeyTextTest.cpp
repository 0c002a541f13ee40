/*
 * Checks the text form of interpolator keys. WriteKeyText and WriteKeyNumbers join numbers with
 * semicolons in six significant digits, ReadKeyNumbers parses them back into a float array, and
 * ReadKeyText builds a shared key of a given class from such text. Fields run time first, then the
 * value, then the class's own fields, either TCB parameters or Bezier controls. Rotations are
 * written as an axis followed by an angle, not as quaternion components.
 */
#include "Core/Math/KeyText.h"

#include "Math/MathTestSupport.h"

#include <limits>
#include <string>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using LinearTKey = Interpolator<float, Vec3>::Key;
using LinearRKey = Interpolator<float, Quat>::Key;
using TCBTKey = InterpolatorTCB<float, Vec3>::Key;
using TCBRKey = InterpolatorTCB<float, Quat>::Key;
using BezierTKey = InterpolatorBezier<float, Vec3>::Key;
using BezierRKey = InterpolatorBezier<float, Quat>::Key;

TEST(KeyTextTest, WritesSixSignificantDigitsSeparatedBySemicolons)
{
    LinearTKey translation(0.5f, Vec3(1, 2, 3));
    // Whole floats print with no trailing zeros and no decimal point.
    EXPECT_EQ(WriteKeyText(translation), "0.5;1;2;3");

    LinearRKey rotation;
    rotation.Time = 2;
    rotation.GetValue().FromAxisAngle(1.5f, Vec3(0, 1, 0));
    EXPECT_EQ(WriteKeyText(rotation), "2;0;1;0;1.5");

    const float numbers[] = {3.14159265f, 1e-7f, 1234567.0f, -0.25f};
    // This is general format with six significant digits: pi rounds to 3.14159, and 1234567
    // switches to exponent form as 1.23457e+06.
    EXPECT_EQ(WriteKeyNumbers(numbers, 4), "3.14159;1e-07;1.23457e+06;-0.25");

    TCBTKey tcb(1, Vec3(1, 2, 3), 0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    EXPECT_EQ(WriteKeyText(tcb), "1;1;2;3;0.1;0.2;0.3;0.4;0.5");
    BezierTKey bezier(1, Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9));
    EXPECT_EQ(WriteKeyText(bezier), "1;1;2;3;4;5;6;7;8;9");
    TCBRKey tcbRotation(4, Quat(), 0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    // The identity quaternion is written as axis (1, 0, 0) with angle 0.
    EXPECT_EQ(WriteKeyText(tcbRotation), "4;1;0;0;0;0.1;0.2;0.3;0.4;0.5");
}

TEST(KeyTextTest, MissingOrUnreadableFieldsReadAsZero)
{
    struct Case {
        std::string text;
        int read;
        // read is the count of leading fields parsed. expected is the array after the call, where
        // unread fields become 0 instead of keeping the preloaded 9.
        float expected[4];
    };
    // Leading spaces and plus signs are accepted, a space before a semicolon ends reading, and
    // only the first count fields are read even when more follow.
    const Case cases[] = {
        {"0.5;1;2;3", 4, {0.5f, 1, 2, 3}},
        {"0.5;1", 2, {0.5f, 1, 0, 0}},
        {"", 0, {0, 0, 0, 0}},
        {"abc;1;2;3", 0, {0, 0, 0, 0}},
        {"1;x;2;3", 1, {1, 0, 0, 0}},       // reading stops at the first bad field
        {" 1; +2;-3e1;4;5", 4, {1, 2, -30, 4}},
        {"1 ;2", 1, {1, 0, 0, 0}},
        // Out of range: 0 or an infinity for that field alone; hex as "%f" reads it.
        {"1e-50;2;-1e50;0x10", 4, {0, 2, -std::numeric_limits<float>::infinity(), 16}},
    };
    for (const Case& c : cases) {
        float values[4] = {9, 9, 9, 9};
        EXPECT_EQ(ReadKeyNumbers(c.text, values, 4), c.read) << c.text;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(values[i], c.expected[i]) << c.text << " " << i;
        }
    }
}

TEST(KeyTextTest, RotationKeyWithoutAngleOrAxisIsIdentity)
{
    for (const char* text : {"2;0;1;0", "2", "2;0;0;0;1.5", ""}) {
        // The cases are an axis with no angle, a time alone, a zero axis with an angle, and empty
        // text, and each one yields the identity rotation.
        const auto key = ReadKeyText<LinearRKey>(text);
        EXPECT_EQ(key->GetValue(), Quat()) << text;
    }
    const auto key = ReadKeyText<LinearRKey>("2;0;1;0");
    // The time is still read when the rotation falls back to identity.
    EXPECT_EQ(key->Time, 2.0f);
}

TEST(KeyTextTest, EveryKeyClassRoundTrips)
{
    Quat turn;
    // Axis (0.6, 0, 0.8) already has unit length.
    turn.FromAxisAngle(1.25f, Vec3(0.6f, 0, 0.8f));

    TCBTKey tcb(1.5f, Vec3(1, -2, 3), 0.1f, -0.2f, 0.3f, 0.4f, 0.5f);
    // These short decimals survive six-digit text, so time, value and the parameters compare
    // exactly after the round trip.
    const auto tcbBack = ReadKeyText<TCBTKey>(WriteKeyText(tcb));
    EXPECT_EQ(tcbBack->Time, 1.5f);
    EXPECT_EQ(tcbBack->GetValue(), Vec3(1, -2, 3));
    EXPECT_EQ(tcbBack->Continuity, -0.2f);
    EXPECT_EQ(tcbBack->EaseTo, 0.5f);
    EXPECT_EQ(tcbBack->InTangent, Vec3()); // tangents are computed, never saved

    BezierTKey bezier(2, Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9));
    const auto bezierBack = ReadKeyText<BezierTKey>(WriteKeyText(bezier));
    EXPECT_EQ(bezierBack->InControl, Vec3(4, 5, 6));
    EXPECT_EQ(bezierBack->OutControl, Vec3(7, 8, 9));

    TCBRKey tcbRotation(3, turn, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    const auto tcbRotationBack = ReadKeyText<TCBRKey>(WriteKeyText(tcbRotation));
    // Rotations round-trip only within 1e-5 because six-digit axis and angle text loses precision.
    EXPECT_TRUE(Near(tcbRotationBack->GetValue(), turn, 1e-5f));
    EXPECT_EQ(tcbRotationBack->Bias, 0.3f);

    BezierRKey bezierRotation(4, turn);
    EXPECT_TRUE(Near(ReadKeyText<BezierRKey>(WriteKeyText(bezierRotation))->GetValue(), turn, 1e-5f));

    // No rotation written with the opposite sign reads back as a rotation by 2 pi: the same turn.
    LinearRKey flipped(0, Quat(0, 0, 0, -1));
    const std::string text = WriteKeyText(flipped);
    // 6.28319 is 2 pi to six digits. The half-angle pi gives w = cos(pi) = -1 and a near-zero
    // vector part, so the key's quaternion comes back.
    EXPECT_EQ(text, "0;1;0;0;6.28319");
    const Quat back = ReadKeyText<LinearRKey>(text)->GetValue();
    EXPECT_TRUE(Near(back, Quat(0, 0, 0, -1), 1e-5f));
}
