// The skeleton, clock and palette that the bone-animated compiled objects share.

#include "Shaders/SkinnedSets.h"

#include "Orrel/Shader/Shaders/BoneAnimation.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>

using namespace SkinnedSets;
using Vl::Orrel::Shader::TrackParam;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::BoneAnimation;

namespace {

boost::shared_ptr<VariableSet> EmptySet()
{
    return boost::shared_ptr<VariableSet>(new VariableSet());
}

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
    }
}

} // namespace

// Palette order is the number after "Bone", ascending; no digits read as 0; equal numbers keep
// the variable order. Variables named like bones that hold none are passed over.
TEST(BoneAnimationTest, BonesTakePaletteOrderByTheirNumber)
{
    auto set = EmptySet();
    AddBone(*set, "Bone2", "c", "Null");
    AddBone(*set, "Bone0", "a", "Null");
    AddBone(*set, "Bone10", "d", "Null");
    AddBone(*set, "Bone1", "b", "Null");
    AddBone(*set, "BoneX", "x", "Null");
    AddBone(*set, "Bone", "y", "Null");
    AddBone(*set, "Bone99999999999999", "huge", "Null");
    set->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexPositionDesc(),
                                          std::vector<Vec3>{Vec3()}));
    auto notABone = CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexPositionDesc(),
                                                 std::vector<Vec3>{Vec3()});
    auto desc = notABone->GetDescription();
    desc.Name = "BoneWeights";
    notABone->SetDescription(desc);
    set->Add(notABone);

    BoneAnimation animation;
    animation.ReadSkeleton(*set);
    EXPECT_EQ(animation.GetBoneNames(),
              (std::vector<std::string>{"a", "x", "y", "b", "c", "d", "huge"}));
}

TEST(BoneAnimationTest, AParentThatIsNoBoneFailsWithItsName)
{
    auto set = EmptySet();
    AddBone(*set, "Bone0", "Hip", "Null");
    AddBone(*set, "Bone1", "Knee", "Thigh");
    BoneAnimation animation;
    try {
        animation.ReadSkeleton(*set);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Parent of bone: Knee not found. Parent name: Thigh");
        EXPECT_EQ(e.GetFile(), "Orrel\\Shader\\Shaders\\DefaultBoneCompiled");
        EXPECT_EQ(e.GetLine(), 454);
    }
}

// The root's track moves it to (t, 0, 0); its skin matrix carries it from its bind place (1, 0,
// 0) there, and the child without a track keeps the identity. A child with a rotation-only
// track keeps its bind offset and follows its parent.
TEST(BoneAnimationTest, PoseFollowsTheTracksDownTheHierarchy)
{
    auto set = SkinnedTetrahedron();
    AddBone(*set, "Bone2", "Foot", "Hip", Translation(0, 1, 0), "Track1");
    AddTrack(*set, "Track1", {}, {0.0f, 10.0f});
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 0.0f, 10.0f)}, true);
    animation.ReadSkeleton(*set);
    animation.AllocatePalette(9);

    animation.Update(3.0f, false);
    EXPECT_FLOAT_EQ(animation.GetCurrentTime(), 3.0f);
    const auto& skins = animation.GetSkinMatrices();
    ASSERT_EQ(skins.size(), 3u);
    ExpectMatrixNear(skins[0], Translation(2, 0, 0)); // Hip
    ExpectMatrixNear(skins[1], Matrix());             // Knee: no track
    ExpectMatrixNear(skins[2], Translation(2, 0, 0)); // Foot: (0, 1, 0) from Hip at (3, 0, 0)

    // Three vectors per bone: the first three columns of the skin matrix.
    const auto* palette = animation.GetPalette();
    ASSERT_EQ(animation.GetPaletteSize(), 9);
    EXPECT_EQ(palette[0], Vl::Core::Math::Vector4<float>(1, 0, 0, 2));
    EXPECT_EQ(palette[1], Vl::Core::Math::Vector4<float>(0, 1, 0, 0));
    EXPECT_EQ(palette[2], Vl::Core::Math::Vector4<float>(0, 0, 1, 0));
    EXPECT_EQ(palette[6], Vl::Core::Math::Vector4<float>(1, 0, 0, 2));
}

// A root whose track is missing passes the identity to its children; a bone that is its own
// parent is reached by no walk. Both keep the identity.
TEST(BoneAnimationTest, BonesWithoutTrackOrOnACycleKeepTheIdentity)
{
    auto set = EmptySet();
    AddBone(*set, "Bone0", "Root", "Null", Translation(5, 0, 0), "Missing");
    AddBone(*set, "Bone1", "Child", "Root", Translation(0, 1, 0), "Track0");
    AddBone(*set, "Bone2", "Loop", "Loop", Translation(0, 0, 7), "Track0");
    AddTrack(*set, "Track0", {0.0f, 10.0f});
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 0.0f, 10.0f)}, true);
    animation.ReadSkeleton(*set);
    animation.AllocatePalette(9);
    animation.Update(4.0f, false);

    const auto& skins = animation.GetSkinMatrices();
    ExpectMatrixNear(skins[0], Matrix());
    // The child's bind world is (5, 1, 0); posed at (4, 0, 0) under an identity parent.
    ExpectMatrixNear(skins[1], Translation(-1, -1, 0));
    ExpectMatrixNear(skins[2], Matrix());
}

// A shoulder and an elbow, both turned by rotation keys (no translation keys): each bone keeps
// its bind offset from its parent and turns about its own joint, and the elbow's turn adds to
// the shoulder's. Skin = inverse bind x (track x bind translation) x parent world, so a product
// taken in the other order moves the hand elsewhere.
TEST(BoneAnimationTest, RotatedKeysTurnAParentChainAboutItsJoints)
{
    auto set = EmptySet();
    AddBone(*set, "Bone0", "Shoulder", "Null", Matrix(), "TrackShoulder");
    AddBone(*set, "Bone1", "Elbow", "Shoulder", Translation(2, 0, 0), "TrackElbow");
    const auto quarterTurn = Vl::Core::Math::Quaternion<float>(0.0f, 0.0f, std::sqrt(0.5f),
                                                                std::sqrt(0.5f));
    for (const char* name : {"TrackShoulder", "TrackElbow"}) {
        auto track = AddTrack(*set, name, {});
        for (float time : {0.0f, 10.0f}) {
            track->AddRotationKey(
                boost::make_shared<LinearTrack::RotationKeyClass>(time, quarterTurn));
        }
    }
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 0.0f, 10.0f)}, true);
    animation.ReadSkeleton(*set);
    animation.AllocatePalette(6);
    animation.Update(1.0f, false);

    // The quarter turn about z as the tracks give it, whichever way it turns.
    const Vec3 turnedX = Vl::Core::Math::TransformPoint(Vec3(1, 0, 0), [&] {
        Matrix r;
        r.FromQuaternion(quarterTurn);
        return r;
    }());
    ASSERT_NEAR(turnedX.x, 0.0f, 1e-5f);
    ASSERT_NEAR(std::abs(turnedX.y), 1.0f, 1e-5f);
    const float s = turnedX.y; // +1 or -1: the turn takes x to s * y and y to -s * x

    const auto& skins = animation.GetSkinMatrices();
    ASSERT_EQ(skins.size(), 2u);
    const auto expectPoint = [](const Matrix& skin, const Vec3& bound, const Vec3& posed) {
        const Vec3 p = Vl::Core::Math::TransformPoint(bound, skin);
        EXPECT_NEAR(p.x, posed.x, 1e-5f);
        EXPECT_NEAR(p.y, posed.y, 1e-5f);
        EXPECT_NEAR(p.z, posed.z, 1e-5f);
    };
    // Shoulder: a point on the upper arm turns about the origin.
    expectPoint(skins[0], Vec3(1, 0, 0), Vec3(0, s, 0));
    // Elbow: the joint follows the upper arm to (0, 2s, 0); the hand, 1 beyond it, is turned
    // twice: it points back along -x from the elbow.
    expectPoint(skins[1], Vec3(2, 0, 0), Vec3(0, 2 * s, 0));
    expectPoint(skins[1], Vec3(3, 0, 0), Vec3(-1, 2 * s, 0));
    // A point beside the elbow keeps its offset from the joint, turned twice: (0, 1, 0) from
    // the elbow ends at (0, -1, 0) from it.
    expectPoint(skins[1], Vec3(2, 1, 0), Vec3(0, 2 * s - 1, 0));
}

// The palette holds as many vectors as the program's "BoneMatrix" array, three per bone: the
// program reads exactly what is packed. A skeleton with more bones than that packs those that
// fit and says so in a warning; one that fits packs every bone and the vectors after them stay
// zero.
TEST(BoneAnimationTest, PaletteHoldsExactlyTheVectorsTheProgramReads)
{
    struct Case {
        int bones;
        int vectors;
        int packed;
        bool warned;
    };
    for (const Case& c : {Case{70, 60, 20, true}, Case{5, 60, 5, false}, Case{5, 8, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.bones) + " bones, " + std::to_string(c.vectors) + " vectors");
        // Bone k bound at (k, 0, 0), moved by the track to (t, 0, 0).
        auto set = EmptySet();
        for (int k = 0; k < c.bones; ++k) {
            AddBone(*set, "Bone" + std::to_string(k), "b" + std::to_string(k), "Null",
                    Translation(float(k), 0, 0), "Track0");
        }
        AddTrack(*set, "Track0", {0.0f, 100.0f});
        BoneAnimation animation;
        animation.SetTrackRanges({Range("Track01", 0.0f, 100.0f)}, true);
        animation.ReadSkeleton(*set);
        Vl::Core::Debug::LogCapture log;
        animation.AllocatePalette(c.vectors);
        ASSERT_EQ(animation.GetPaletteSize(), c.vectors);
        bool warned = false;
        for (const std::string& message : log.GetMessages()) {
            warned = warned || message.rfind("Warning: the skeleton has " + std::to_string(c.bones) +
                                                 " bones", 0) == 0;
        }
        EXPECT_EQ(warned, c.warned);

        animation.Update(50.0f, false);
        const auto* palette = animation.GetPalette();
        for (int k = 0; k < c.packed; ++k) {
            EXPECT_EQ(palette[3 * k], Vl::Core::Math::Vector4<float>(1, 0, 0, 50.0f - float(k)))
                << "bone " << k;
        }
        for (int v = 3 * c.packed; v < c.vectors; ++v) {
            EXPECT_EQ(palette[v], Vl::Core::Math::Vector4<float>()) << "vector " << v;
        }
    }

    BoneAnimation none;
    none.AllocatePalette(-4);
    EXPECT_EQ(none.GetPalette(), nullptr);
    none.Update(0.1f, false);
}

// Until the first update the palette holds the rest pose: an identity skin matrix for every bone
// that fits, so a mesh drawn before its shader is first updated keeps its shape.
TEST(BoneAnimationTest, BeforeTheFirstUpdateThePaletteHoldsTheRestPose)
{
    auto set = EmptySet();
    AddBone(*set, "Bone0", "Hip", "Null", Translation(1, 0, 0), "Track0");
    AddBone(*set, "Bone1", "Knee", "Hip", Translation(0, 1, 0));
    AddTrack(*set, "Track0", {0.0f, 10.0f});
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 0.0f, 10.0f)}, true);
    animation.ReadSkeleton(*set);
    animation.AllocatePalette(8); // room for two bones and two vectors more
    const auto* palette = animation.GetPalette();
    using V = Vl::Core::Math::Vector4<float>;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(palette[3 * k], V(1, 0, 0, 0)) << "bone " << k;
        EXPECT_EQ(palette[3 * k + 1], V(0, 1, 0, 0)) << "bone " << k;
        EXPECT_EQ(palette[3 * k + 2], V(0, 0, 1, 0)) << "bone " << k;
    }
    EXPECT_EQ(palette[6], V());
    EXPECT_EQ(palette[7], V());
}

struct ClockCase {
    const char* what;
    float start, end, time, speed, dt;
    bool loop;
    float expected;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.what;
}

class BoneClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(BoneClockTest, Track01AdvancesAndWrapsOrHolds)
{
    const ClockCase& c = GetParam();
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", c.start, c.end)}, true);
    animation.SetTrackTime("Track01", c.time);
    animation.SetTrackSpeed("Track01", c.speed);
    animation.PlayTrack("Track01", c.loop, false);
    animation.Update(c.dt, false);
    EXPECT_NEAR(animation.FindTrack("Track01")->Time, c.expected, 1e-4f);
    EXPECT_NEAR(animation.GetCurrentTime(), c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BoneClockTest,
    ::testing::Values(ClockCase{"wraps past the end", 1, 3, 2.5f, 1, 1, true, 1.5f},
                      ClockCase{"holds at the end", 1, 3, 2.5f, 1, 1, false, 3.0f},
                      ClockCase{"holds at the start", 1, 3, 1.5f, -1, 1, false, 1.0f},
                      ClockCase{"wraps before the start", 2, 5, 2.5f, -2, 1, true, 3.5f},
                      ClockCase{"a long step wraps many times", 0, 2, 0.5f, 1, 1001, true, 1.5f},
                      ClockCase{"an empty looping range holds at its start", 4, 4, 4, 1, 3, true,
                                4.0f},
                      ClockCase{"a reversed looping range holds at its start", 4, 2, 3, 1, 3,
                                true, 4.0f}),
    [](const ::testing::TestParamInfo<ClockCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Every update plays "Track01", whatever PlayTrack chose; other ranges keep their clocks.
TEST(BoneAnimationTest, EveryUpdatePlaysTrack01)
{
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 0, 10), Range("Walk", 5, 8)}, true);
    animation.PlayTrack("Walk", false, true);
    EXPECT_EQ(animation.GetCurrentTrack(), "Walk");
    animation.SetTrackTime("Walk", 6.0f);
    animation.PlayTrack("Walk", false, true);
    EXPECT_FLOAT_EQ(animation.FindTrack("Walk")->Time, 5.0f);
    animation.Update(2.0f, false);
    EXPECT_EQ(animation.GetCurrentTrack(), "Track01");
    EXPECT_FLOAT_EQ(animation.FindTrack("Track01")->Time, 2.0f);
    EXPECT_FLOAT_EQ(animation.FindTrack("Walk")->Time, 5.0f);

    animation.StopTrack("Track01");
    EXPECT_EQ(animation.GetCurrentTrack(), "Null");
    EXPECT_FALSE(animation.FindTrack("Track01")->Playing);
    animation.StopTrack("Nobody"); // ignored
    animation.SetTrackFactor("Nobody", 3.0f);
    EXPECT_EQ(animation.GetTrackNames(), (std::vector<std::string>{"Track01", "Walk"}));
}

// The particle-bone clock starts at 0 and evaluates the curves at Start + Time.
TEST(BoneAnimationTest, OffsetClockEvaluatesAtStartPlusTime)
{
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Track01", 1, 3)}, false);
    EXPECT_FLOAT_EQ(animation.FindTrack("Track01")->Time, 0.0f);
    animation.SetTrackTime("Track01", 1.0f);
    animation.Update(0.5f, true);
    EXPECT_FLOAT_EQ(animation.FindTrack("Track01")->Time, 1.5f);
    EXPECT_FLOAT_EQ(animation.GetCurrentTime(), 2.5f);
}

// Without a "Track01" range the clock stands still.
TEST(BoneAnimationTest, WithoutTrack01TheClockStandsStill)
{
    BoneAnimation animation;
    animation.SetTrackRanges({Range("Walk", 1, 3)}, true);
    animation.Update(5.0f, false);
    EXPECT_FLOAT_EQ(animation.GetCurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(animation.FindTrack("Walk")->Time, 1.0f);
}
