/*
 * Tests Bone's semicolon-separated text form, which Convert produces and parses through
 * reflection, along with the inverse matrix and creation by registered name. ToText and FromText
 * send a Bone through Convert in each direction. MakeBone sets the name, parent and track names,
 * and Tracks reads the track names back in order. The text form is: name;parent;sixteen matrix
 * elements;track names.
 */
#include "Orrel/Animation/Bone.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

namespace {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Reflection::Convert;
using Vl::Core::Reflection::GetTypeOf;
using Vl::Orrel::Animation::Bone;

std::string ToText(const Bone& bone)
{
    // any_cast throws boost::bad_any_cast if Convert returns anything other than a std::string.
    return boost::any_cast<std::string>(Convert(boost::any(bone), GetTypeOf<std::string>()));
}

Bone FromText(const std::string& text)
{
    return boost::any_cast<Bone>(Convert(boost::any(text), GetTypeOf<Bone>()));
}

Bone MakeBone(const std::string& name, const std::string& parent, std::vector<std::string> tracks)
{
    Bone bone;
    bone.SetName(name);
    bone.SetParentName(parent);
    for (const std::string& track : tracks) {
        bone.AddAnimationTrackName(track);
    }
    return bone;
}

std::vector<std::string> Tracks(const Bone& bone)
{
    std::vector<std::string> tracks;
    for (unsigned int i = 0; i < bone.GetAnimationTrackCount(); ++i) {
        tracks.push_back(bone.GetAnimationTrackName(i));
    }
    return tracks;
}

// The sixteen elements of the default matrix, which is the identity.
const char* const IdentityText = "1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;1";

TEST(BoneTest, DefaultBoneIsNamedNullWithNoTracks)
{
    const Bone bone;
    EXPECT_EQ(bone.GetName(), "Null");
    EXPECT_EQ(bone.GetParentName(), "Null");
    EXPECT_EQ(bone.GetAnimationTrackCount(), 0u);
    EXPECT_THROW(bone.GetAnimationTrackName(0), Vl::Core::Debug::Exception);
}

TEST(BoneTest, PrintsTheTextFormExactly)
{
    EXPECT_EQ(ToText(MakeBone("Hip", "Root", {"Walk"})), std::string("Hip;Root;") + IdentityText + ";Walk");
    // No tracks: the sixteenth element comes last, with no ";" after it.
    EXPECT_EQ(ToText(MakeBone("Hip", "Root", {})), std::string("Hip;Root;") + IdentityText);
    EXPECT_EQ(ToText(MakeBone("A", "B", {"Walk", "Run"})),
              std::string("A;B;") + IdentityText + ";Walk;Run");

    // Six significant digits, general notation.
    Bone bone = MakeBone("A", "B", {});
    Matrix4x4<float> m;
    m.m[0] = 0.123456789f;
    m.m[1] = 1234567.0f;
    m.m[2] = -2.5f;
    m.m[3] = 1e-7f;
    m.m[12] = 100.0f;
    bone.SetInitMatrix(m);
    // Worked: 0.123456789 prints as 0.123457. 1234567 needs seven digits, so it prints as
    // 1.23457e+06. 1e-7 prints as 1e-07. m[12] = 100 is the thirteenth element; the untouched
    // identity elements stay 0 and 1.
    EXPECT_EQ(ToText(bone), "A;B;0.123457;1.23457e+06;-2.5;1e-07;0;1;0;0;0;0;1;0;100;0;0;1");
}

struct ParseCase {
    const char* text;
    const char* name;
    const char* parent;
    // A non-empty matrix lists all 16 expected elements.
    std::vector<float> matrix; // empty: the default (identity) matrix
    std::vector<std::string> tracks;
};

TEST(BoneTest, ParsesEveryFieldLayout)
{
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> counting;
    for (int i = 1; i <= 16; ++i) {
        counting.push_back(float(i));
    }
    const std::string countingText = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16";
    const std::vector<float> zeros(16, 0.0f);
    const std::vector<float> partial = {1.5f, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // "x" reads as 0, "2abc" as 2 and "-3e2" as -300.
    const std::vector<float> leading = {0, 2, -3e2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float inf = std::numeric_limits<float>::infinity();
    // 1e-50 underflows to 0, 1e50 overflows to infinity and "0x10" reads as hex 16.
    const std::vector<float> ranges = {0, inf, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    const std::string withTracks = "A;B;" + countingText + ";T1;;T2";
    const std::string trailingEmpty = "A;B;" + countingText + ";T1;";
    const std::string noTracks = "A;B;" + countingText;
    const std::string emptyAfterMatrix = "A;B;" + countingText + ";";

    const std::vector<ParseCase> cases = {
        {noTracks.c_str(), "A", "B", counting, {}},
        {withTracks.c_str(), "A", "B", counting, {"T1", "", "T2"}}, // inner empty field is a name
        {trailingEmpty.c_str(), "A", "B", counting, {"T1"}},        // a last empty field is none
        {emptyAfterMatrix.c_str(), "A", "B", counting, {}},
        {"A;B;1.5;2", "A", "B", partial, {}},                        // missing elements are 0
        {"A;B;x;2abc;-3e2", "A", "B", leading, {}},                  // leading numeric part
        {"A;B;1e-50;1e50;0x10;4", "A", "B", ranges, {}},             // as "%f" reads them
        {"A;B;", "A", "B", zeros, {}},
        {";;", "", "", zeros, {}},
        {"A;B", "A", "Null", {}, {"B"}},                             // fewer than two ";"
        {"Solo", "Null", "Null", {}, {"Solo"}},
        {"A;", "A", "Null", {}, {}},
        {"", "Null", "Null", {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Bone bone = FromText(c.text);
        EXPECT_EQ(bone.GetName(), c.name);
        EXPECT_EQ(bone.GetParentName(), c.parent);
        const std::vector<float>& expected = c.matrix.empty() ? identity : c.matrix;
        EXPECT_EQ(std::vector<float>(bone.GetInitMatrix().m, bone.GetInitMatrix().m + 16), expected);
        EXPECT_EQ(Tracks(bone), c.tracks);
    }
}

// Six significant digits keep each element of this rotation within 1e-6 (cos 0.5 is about
// 0.877583), while 1.25 and -7 come back exactly. The inner empty track survives the round trip.
TEST(BoneTest, PrintedBoneParsesBackToSixDigits)
{
    Bone bone = MakeBone("Spine", "Hip", {"Walk", "", "Run"});
    Matrix4x4<float> m;
    m.FromAxisAngle(0.5f, Vl::Core::Math::Vector3<float>(0.0f, 1.0f, 0.0f));
    m.m[12] = 1.25f;
    m.m[13] = -7.0f;
    bone.SetInitMatrix(m);

    const Bone back = FromText(ToText(bone));
    EXPECT_EQ(back.GetName(), "Spine");
    EXPECT_EQ(back.GetParentName(), "Hip");
    EXPECT_EQ(Tracks(back), Tracks(bone));
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back.GetInitMatrix().m[i], m.m[i], 1e-6f) << "element " << i;
    }
}

// Each ";" in a name is printed as "_", with one code-1 "Warning: " entry per changed name; two
// names changed here, so there are two entries.
TEST(BoneTest, SemicolonsInNamesAreReplacedWithAWarning)
{
    Vl::Core::Debug::LogCapture log;
    const Bone bone = MakeBone("Arm;L", "Root", {"Walk;Fast"});
    const std::string text = ToText(bone);
    EXPECT_EQ(text, std::string("Arm_L;Root;") + IdentityText + ";Walk_Fast");

    ASSERT_EQ(log.GetEntries().size(), 2u);
    for (const auto& entry : log.GetEntries()) {
        EXPECT_EQ(entry.code, 1);
        EXPECT_EQ(entry.message.rfind("Warning: ", 0), 0u) << entry.message;
    }
    const Bone back = FromText(text);
    EXPECT_EQ(back.GetName(), "Arm_L");
    EXPECT_EQ(Tracks(back), std::vector<std::string>{"Walk_Fast"});
}

// SetInitMatrix leaves the inverse alone; only CalcInitMatrixInv recomputes it, here from a
// translation by (1, 2, 3) to one by (-1, -2, -3).
TEST(BoneTest, InverseChangesOnlyThroughCalcInitMatrixInv)
{
    Bone bone;
    Matrix4x4<float> m;
    m.SetTranslation(1.0f, 2.0f, 3.0f);
    bone.SetInitMatrix(m);
    EXPECT_EQ(bone.GetInitMatrixInv(), Matrix4x4<float>()); // untouched

    bone.CalcInitMatrixInv();
    Matrix4x4<float> expected;
    expected.SetTranslation(-1.0f, -2.0f, -3.0f);
    EXPECT_EQ(bone.GetInitMatrixInv(), expected);

    // A copy keeps the stored inverse, also when it no longer matches the matrix.
    Matrix4x4<float> other;
    other.SetTranslation(5.0f, 0.0f, 0.0f);
    bone.SetInitMatrix(other);
    // A copy takes the stored inverse as it is, even when it no longer matches the matrix.
    const Bone copy = bone;
    EXPECT_EQ(copy.GetInitMatrix(), other);
    EXPECT_EQ(copy.GetInitMatrixInv(), expected);
}

// The registered type name is the reflection name of Bone, and creating an object by that name
// yields a default Bone named "Null".
TEST(BoneTest, IsCreatedByItsRegisteredName)
{
    EXPECT_EQ(Bone::sBoneType.GetName(), Vl::Core::Reflection::GetTypeName<Bone>());
    const auto object = Vl::Core::Reflection::CreateObject(Bone::sBoneType.GetName());
    const auto* bone = dynamic_cast<const Bone*>(object.get());
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->GetName(), "Null");
    EXPECT_TRUE(bone->GetType().Equals(Bone::sBoneType));
}

} // namespace
