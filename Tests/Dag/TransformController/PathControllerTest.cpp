// The path controller: making its track from the configuration, following it over time, and the
// configuration errors.

#include "Orrel/Dag/TransformController/PathController.h"

#include "Orrel/Dag/Groups/TransformGroup.h"

#include "Dag/TransformController/ControllerActors.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Orrel/Animation/Track.h"
#include "Orrel/Shader/VariableDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ControllerTest;
using Vl::Core::Data::Chunk;
using Vl::Core::Math::InterpolatorLinear;
using Vl::Core::Math::InterpolatorTCB;
using Vl::Orrel::Animation::ITrack;
using Vl::Orrel::Animation::TrackOf;
using Vl::Orrel::Dag::TransformControllers::PathController;

namespace {

// A "Track" chunk in its saved form: the description as attributes, no keys.
boost::shared_ptr<Chunk> EmptyTrack()
{
    boost::shared_ptr<Chunk> track = Chunk::Create("Track");
    Vl::Orrel::Shader::VariableDesc desc;
    desc.Name = "Path";
    // With true the description is written into the chunk as its attributes; the clock test passes
    // false to read a track back from such a chunk.
    desc.Serialize(track, true);
    return track;
}

// A controller chunk with `count` "Track" children holding two translation and two rotation
// keys each.
boost::shared_ptr<Chunk> TrackChunk(int count = 1)
{
    boost::shared_ptr<Chunk> chunk = Chunk::Create("Controller");
    // Each child is a full track built the same way, so a count above one gives several identical
    // "Track" children, which is what the multiple-track error case needs.
    for (int i = 0; i < count; ++i) {
        boost::shared_ptr<Chunk> track = EmptyTrack();
        // Translation keys read as time;x;y;z, so the path runs from the origin at time 0 to (10,
        // 0, -5) at time 1.
        track->Add(Chunk::Create("TranslationKey", "0;0;0;0"));
        track->Add(Chunk::Create("TranslationKey", "1;10;0;-5"));
        // Rotation keys read as time;axis x;y;z;angle in radians, as the quarter-turn case of the
        // group test confirms, so this track turns about y from 0 to 1.5 radians over the same
        // second.
        track->Add(Chunk::Create("RotationKey", "0;0;1;0;0"));
        track->Add(Chunk::Create("RotationKey", "1;0;1;0;1.5"));
        chunk->Add(track);
    }
    return chunk;
}

// The mesh's id "Mesh" is what every `Id("Mesh")` target resolves to, and its recorded positions,
// rotations and transforms are what the tests inspect after each update.
struct PathControllerFixture : ::testing::Test {
    boost::intrusive_ptr<DrawableActor> mesh{new DrawableActor()};

    PathControllerFixture() { mesh->SetId("Mesh"); }

    // Both kind strings are passed through unchanged, so callers can feed valid, invalid or "Null"
    // kinds alike.
    boost::intrusive_ptr<PathController> MakeController(const char* position, const char* rotation,
                                                        boost::shared_ptr<Chunk> chunk)
    {
        return Make<PathController>({{"Target", Id("Mesh")},
                                     {"TrackTypePosition", boost::any(std::string(position))},
                                     {"TrackTypeRotation", boost::any(std::string(rotation))}},
                                    chunk);
    }
};

// The dynamic_cast also succeeds for classes derived from T, so this checks "is at least a T". Its
// signature matches the function pointer stored in the case tables.
template <class T>
bool IsA(const boost::intrusive_ptr<ITrack>& track)
{
    return dynamic_cast<T*>(track.get()) != nullptr;
}

} // namespace

// The position kind picks the first interpolator of TrackOf and the rotation kind the second, so
// "Linear"/"TCB" must yield TrackOf<InterpolatorLinear, InterpolatorTCB>.
TEST_F(PathControllerFixture, KindsSelectTheTrackClassAndTheChildGivesItsKeys)
{
    using LL = TrackOf<InterpolatorLinear, InterpolatorLinear>;
    using LT = TrackOf<InterpolatorLinear, InterpolatorTCB>;
    using TL = TrackOf<InterpolatorTCB, InterpolatorLinear>;
    using TT = TrackOf<InterpolatorTCB, InterpolatorTCB>;
    struct Case {
        const char* position;
        const char* rotation;
        bool (*isExpectedClass)(const boost::intrusive_ptr<ITrack>&);
    };
    const Case cases[] = {
        {"Linear", "Linear", &IsA<LL>},
        {"Linear", "TCB", &IsA<LT>},
        {"TCB", "Linear", &IsA<TL>},
        {"TCB", "TCB", &IsA<TT>},
    };
    for (const Case& c : cases) {
        Vl::Core::Debug::LogCapture log;
        auto controller = MakeController(c.position, c.rotation, TrackChunk());
        // Binding the target writes a code-1 log entry while the controller is being made, so the
        // capture must already exist at that point.
        EXPECT_TRUE(log.Contains(1, "Set target for pathcontroller"));
        const boost::intrusive_ptr<ITrack>& track = controller->GetTrack();
        ASSERT_NE(track, nullptr) << c.position << "/" << c.rotation;
        EXPECT_TRUE(c.isExpectedClass(track)) << c.position << "/" << c.rotation;
        EXPECT_TRUE(track->HasTranslationKeys());
        EXPECT_TRUE(track->HasRotationKeys());
        // Time 1.0 falls exactly on the second translation key, so both interpolators must return
        // (10, 0, -5) there.
        EXPECT_TRUE(VectorNear(track->GetTranslation(1.0f), {10.0f, 0.0f, -5.0f}));
    }
}

TEST_F(PathControllerFixture, UpdatesTurnAndPlaceTheTargetAsTheTrackSaysAtTheAccumulatedTime)
{
    // The kinds "Linear" and "Linear" make the track linear in both, so the expected values can be
    // checked by hand.
    auto controller = MakeController("Linear", "Linear", TrackChunk());
    // Three updates of 0.1 seconds each put the controller's clock at 0.1, 0.2 and 0.3 when the
    // target is moved.
    for (int i = 0; i < 3; ++i) {
        controller->Update(0.1f);
    }
    ASSERT_EQ(mesh->rotations.size(), 3u);
    ASSERT_EQ(mesh->positions.size(), 3u);
    // The controller sets rotation and position separately through the target's setters, so the
    // recorded matrix list stays empty.
    EXPECT_TRUE(mesh->transforms.empty()) << "the target's whole matrix is not replaced";
    const float times[] = {0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        const boost::intrusive_ptr<ITrack>& track = controller->GetTrack();
        // The expected values come from the controller's own track at the accumulated time, so
        // this checks when and how the track is sampled, not the interpolation itself.
        const Quaternion<float> expected = track->GetRotation(times[i]);
        const Quaternion<float>& rotation = mesh->rotations[std::size_t(i)];
        // The rotation keys turn about the y axis, so only y and w of the quaternion carry the
        // turn.
        EXPECT_NEAR(rotation.y, expected.y, 1e-5f) << "update " << i;
        EXPECT_NEAR(rotation.w, expected.w, 1e-5f) << "update " << i;
        EXPECT_TRUE(VectorNear(mesh->positions[std::size_t(i)], track->GetTranslation(times[i])));
    }
    // Halfway along the linear keys: (3, 0, -1.5) at 0.3 seconds.
    EXPECT_TRUE(VectorNear(mesh->positions[2], {3.0f, 0.0f, -1.5f}, 1e-4f));
}

TEST_F(PathControllerFixture, ClockRunsFromCreationAndOnlySetTimeTurnsItBack)
{
    // The controller is built directly, with no target and no track, to show that the clock runs
    // before configuration.
    boost::intrusive_ptr<PathController> controller(new PathController());
    controller->Update(0.25f); // before configuration: advances, moves nothing
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.25f);
    // SetTime is the only way to turn the clock back; without it the update below would sample at
    // 2.25.
    controller->SetTime(0.0f);
    boost::intrusive_ptr<IDrawable> target(mesh.get());
    controller->SetTarget(target);
    // The track is made and read by hand and then set directly, with no Configure call, using the
    // first "Track" child of the usual chunk.
    boost::intrusive_ptr<ITrack> track(new TrackOf<InterpolatorLinear, InterpolatorLinear>());
    track->Serialize(TrackChunk()->GetChild("Track"), false);
    controller->SetTrack(track);
    // The last key is at time 1, so sampling at 2.0 returns the end position (10, 0, -5).
    controller->Update(2.0f); // past the last key: the track holds its end
    ASSERT_EQ(mesh->positions.size(), 1u);
    EXPECT_TRUE(VectorNear(mesh->positions[0], {10.0f, 0.0f, -5.0f}));
    EXPECT_FLOAT_EQ(controller->GetTime(), 2.0f);
}

// A track without keys places the target at the origin every frame (its translation is zero
// throughout) and, having no rotation keys, leaves the target's own turn alone.
TEST_F(PathControllerFixture, TrackWithoutKeysPlacesTheTargetAtTheOriginAndKeepsItsTurn)
{
    // The single "Track" child has a description but no keys.
    boost::shared_ptr<Chunk> chunk = Chunk::Create("Controller");
    chunk->Add(EmptyTrack());
    mesh->position = Vector3<float>(1.0f, 1.0f, 1.0f);
    mesh->rotation = Quaternion<float>(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    // The position kind is TCB here, yet a keyless track still yields a zero translation.
    auto controller = MakeController("TCB", "Linear", chunk);
    controller->Update(0.5f);
    controller->Update(0.5f);
    // Two updates give exactly two zero positions: the target is placed on every frame even though
    // the track has nothing to say.
    EXPECT_EQ(mesh->positions, (std::vector<Vector3<float>>(2, Vector3<float>())));
    EXPECT_TRUE(mesh->rotations.empty());
    // The preset turn on the target is still there, since no rotation was ever written.
    EXPECT_FLOAT_EQ(mesh->rotation.y, 0.7071068f);
}

// A crate group scaled to half size and turned by 30 degrees keeps its size on its path, and its
// turn where the track has no rotation keys; rotation keys turn it, still at half size.
TEST_F(PathControllerFixture, TransformGroupOnAPathKeepsItsScaleAndItsTurnWithoutRotationKeys)
{
    using Vl::Orrel::Dag::Groups::TransformGroup;
    struct Case {
        const char* name;
        const char* rotationKey; // none: a track of translation keys only
        float expectedAngle;     // radians about y
    };
    const Case cases[] = {
        {"translation keys only", nullptr, 30.0f * 3.1415927f / 180.0f},
        {"a rotation key of a quarter turn", "0;0;1;0;1.5707964", 1.5707964f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The group's Rotation is a Vector4 of axis (0, 1, 0) and an angle of 30, which the
        // expected angle above treats as degrees.
        boost::intrusive_ptr<TransformGroup> crate = Make<TransformGroup>(
            {{"Scale", boost::any(Vector3<float>(0.5f, 0.5f, 0.5f))},
             {"Rotation", boost::any(Vl::Core::Math::Vector4<float>(0.0f, 1.0f, 0.0f, 30.0f))}});
        crate->SetId("Crate");
        boost::shared_ptr<Chunk> chunk = Chunk::Create("Controller");
        boost::shared_ptr<Chunk> track = EmptyTrack();
        // The keys go from x = -8 at time 0 to x = 8 at time 8, so at time 4 the linear path gives
        // -8 + 16 × 4 / 8 = 0.
        track->Add(Chunk::Create("TranslationKey", "0;-8;0;0"));
        track->Add(Chunk::Create("TranslationKey", "8;8;0;0"));
        if (c.rotationKey != nullptr) {
            track->Add(Chunk::Create("RotationKey", c.rotationKey));
        }
        chunk->Add(track);
        auto controller = Make<PathController>(
            {{"Target", Id("Crate")},
             {"TrackTypePosition", boost::any(std::string("Linear"))},
             {"TrackTypeRotation", boost::any(std::string("Linear"))}},
            chunk);
        // A single update of 4 seconds samples the path at its midpoint.
        controller->Update(4.0f);

        // The expected matrix is the turn about y with its 3×3 part scaled by 0.5. Row 3 holds the
        // translation in this row-vector layout, so only (3, 0), the x offset, would differ from
        // the turn.
        Matrix4x4<float> expected;
        expected.FromAxisAngle(c.expectedAngle, Vector3<float>(0.0f, 1.0f, 0.0f));
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                expected(row, column) *= 0.5f;
            }
        }
        expected(3, 0) = 0.0f; // halfway from -8 to 8
        EXPECT_TRUE(MatrixNear(crate->GetTransform(), expected, 1e-5f));
        // The group's stored scale must also stay at half size, not just the composed matrix.
        EXPECT_TRUE(VectorNear(crate->GetScale(), {0.5f, 0.5f, 0.5f}));
    }
}

TEST_F(PathControllerFixture, BadConfigurationsThrowAndKeepTheTargetBound)
{
    struct Case {
        const char* position;
        const char* rotation;
        int tracks;
        const char* message;
    };
    // Kind names are case-sensitive and the empty string is rejected. When there are two or more
    // "Track" children, the multiple-track message wins even if the kinds are invalid too, so the
    // count is checked before the kinds.
    const Case cases[] = {
        {"Bezier", "Linear", 1, "Invalid Type of track!"},
        {"Linear", "linear", 1, "Invalid Type of track!"},
        {"tcb", "TCB", 1, "Invalid Type of track!"},
        {"Linear", "", 1, "Invalid Type of track!"},
        {"Linear", "Linear", 2, "Not allowed to set multiple tracks per pathcontroller!"},
        {"Bezier", "Bezier", 3, "Not allowed to set multiple tracks per pathcontroller!"},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<PathController> controller(new PathController());
        // The properties are set through the reflection type, and Configure is called directly, so
        // the exception reaches this try block.
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(controller.get()));
        const Vl::Core::Reflection::IType& type = controller->GetType();
        type.SetProperty(self, "Target", Id("Mesh"));
        type.SetProperty(self, "TrackTypePosition", boost::any(std::string(c.position)));
        type.SetProperty(self, "TrackTypeRotation", boost::any(std::string(c.rotation)));
        boost::shared_ptr<Chunk> chunk = TrackChunk(c.tracks);
        try {
            controller->Configure(chunk, false);
            ADD_FAILURE() << "no exception for " << c.position << "/" << c.rotation;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), c.message) << c.position << "/" << c.rotation;
        }
        // Even after a throw, no track is kept, but the target bound from the "Target" property
        // stays bound.
        EXPECT_EQ(controller->GetTrack(), nullptr);
        EXPECT_EQ(controller->GetTarget().get(), static_cast<IDrawable*>(mesh.get()));
    }
}

// Without a "Track" child nothing is made, silently. A "Track" child whose keys would be ignored
// because a kind is left at "Null" (a position-only path whose rotation kind was never given)
// is named in one warning with the controller, the key and the target.
TEST_F(PathControllerFixture, NoTrackChildOrANullKindMakesNoTrackAndMovesNothing)
{
    struct Case {
        const char* position;
        const char* rotation;
        int tracks;
        const char* warning; // none: nothing is logged but the binding
    };
    // With no "Track" child, even an invalid kind such as "Bezier" passes silently. A "Null" kind
    // with children gives a warning rather than an exception, even with two children or with
    // "Bezier" as the other kind, so the "Null" check comes before both the count check and the
    // kind check.
    const Case cases[] = {
        {"Bezier", "Linear", 0, nullptr},
        {"Linear", "Null", 0, nullptr},
        {"Null", "Bezier", 1, "\"TrackTypePosition\" is \"Null\""},
        {"Linear", "Null", 1, "\"TrackTypeRotation\" is \"Null\""},
        {"Linear", "Null", 2, "\"TrackTypeRotation\" is \"Null\""},
        {"Null", "Null", 1, "\"TrackTypePosition\" is \"Null\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + "/" + c.rotation + " " + std::to_string(c.tracks));
        // The fixture's mesh is shared by all cases, so its recorded positions are cleared each
        // time around.
        mesh->positions.clear();
        Vl::Core::Debug::LogCapture log;
        boost::intrusive_ptr<PathController> controller(new PathController());
        // The id "Path" is what the warning must name.
        controller->SetId("Path");
        Vl::Tests::SetProperties(*controller, {{"Target", Id("Mesh")},
                                    {"TrackTypePosition", boost::any(std::string(c.position))},
                                    {"TrackTypeRotation", boost::any(std::string(c.rotation))}});
        boost::shared_ptr<Chunk> chunk = TrackChunk(c.tracks);
        controller->Configure(chunk, false);
        EXPECT_EQ(controller->GetTrack(), nullptr);
        controller->Update(0.5f);
        EXPECT_TRUE(mesh->positions.empty());
        EXPECT_TRUE(mesh->rotations.empty());
        std::vector<std::string> warnings;
        // Only entries whose text contains "Warning" are collected; the target-binding entry is
        // not one of them, and every warning must carry code 1.
        for (const auto& entry : log.GetEntries()) {
            if (entry.message.find("Warning") != std::string::npos) {
                EXPECT_EQ(entry.code, 1);
                warnings.push_back(entry.message);
            }
        }
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The single warning must name the controller, the property left at "Null", and the target
        // that will not move.
        for (const char* part : {"Warning: Path controller 'Path': ", c.warning, "'Mesh' does not move"}) {
            EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(PathControllerFixture, TargetWithoutADrawableLeavesTheClockRunningAlone)
{
    // A plain Actor has no drawable interface, so the "Plain" id resolves to an object that cannot
    // be a target.
    boost::intrusive_ptr<Vl::Core::Engine::Actor> plain(new Vl::Core::Engine::Actor());
    plain->SetId("Plain");
    Vl::Core::Debug::LogCapture log;
    auto controller = Make<PathController>({{"Target", Id("Plain")},
                                            {"TrackTypePosition", boost::any(std::string("Linear"))},
                                            {"TrackTypeRotation", boost::any(std::string("Linear"))}},
                                           TrackChunk());
    // The target stays null and nothing is logged, not even the target-binding message.
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_TRUE(log.GetEntries().empty());
    // The track is still built from the chunk even though there is nothing to move.
    ASSERT_NE(controller->GetTrack(), nullptr);
    controller->Update(0.5f);
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.5f);
    // Time advances on its own, and the fixture's mesh, which was never bound, records nothing.
    EXPECT_TRUE(mesh->positions.empty());
}
