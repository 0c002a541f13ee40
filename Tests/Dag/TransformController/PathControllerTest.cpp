// The path controller: making its track from the configuration, following it over time, and the
// configuration errors.

#include "Orrel/Dag/TransformController/PathController.h"

#include "Dag/TransformController/ControllerActors.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Orrel/Animation/Track.h"
#include "Orrel/Shader/VariableDesc.h"

#include <gtest/gtest.h>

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
    desc.Serialize(track, true);
    return track;
}

// A controller chunk with `count` "Track" children holding two translation and two rotation
// keys each.
boost::shared_ptr<Chunk> TrackChunk(int count = 1)
{
    boost::shared_ptr<Chunk> chunk = Chunk::Create("Controller");
    for (int i = 0; i < count; ++i) {
        boost::shared_ptr<Chunk> track = EmptyTrack();
        track->Add(Chunk::Create("TranslationKey", "0;0;0;0"));
        track->Add(Chunk::Create("TranslationKey", "1;10;0;-5"));
        track->Add(Chunk::Create("RotationKey", "0;0;1;0;0"));
        track->Add(Chunk::Create("RotationKey", "1;0;1;0;1.5"));
        chunk->Add(track);
    }
    return chunk;
}

struct PathControllerFixture : ::testing::Test {
    boost::intrusive_ptr<DrawableActor> mesh{new DrawableActor()};

    PathControllerFixture() { mesh->SetId("Mesh"); }

    boost::intrusive_ptr<PathController> MakeController(const char* position, const char* rotation,
                                                        boost::shared_ptr<Chunk> chunk)
    {
        return Make<PathController>({{"Target", Id("Mesh")},
                                     {"TrackTypePosition", boost::any(std::string(position))},
                                     {"TrackTypeRotation", boost::any(std::string(rotation))}},
                                    chunk);
    }
};

template <class T>
bool IsA(const boost::intrusive_ptr<ITrack>& track)
{
    return dynamic_cast<T*>(track.get()) != nullptr;
}

} // namespace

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
        EXPECT_TRUE(log.Contains(1, "Set target for pathcontroller"));
        const boost::intrusive_ptr<ITrack>& track = controller->GetTrack();
        ASSERT_NE(track, nullptr) << c.position << "/" << c.rotation;
        EXPECT_TRUE(c.isExpectedClass(track)) << c.position << "/" << c.rotation;
        EXPECT_TRUE(track->HasTranslationKeys());
        EXPECT_TRUE(track->HasRotationKeys());
        EXPECT_TRUE(VectorNear(track->GetTranslation(1.0f), {10.0f, 0.0f, -5.0f}));
    }
}

TEST_F(PathControllerFixture, UpdatesHandTheTargetTheTrackTransformAtTheAccumulatedTime)
{
    auto controller = MakeController("Linear", "Linear", TrackChunk());
    for (int i = 0; i < 3; ++i) {
        controller->Update(0.1f);
    }
    ASSERT_EQ(mesh->transforms.size(), 3u);
    const float times[] = {0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        const Matrix4x4<float> expected = controller->GetTrack()->GetTransform(times[i]);
        EXPECT_TRUE(MatrixNear(mesh->transforms[std::size_t(i)], expected)) << "update " << i;
    }
    // Halfway along the linear keys: (3, 0, -1.5) at 0.3 seconds.
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[2]), {3.0f, 0.0f, -1.5f}, 1e-4f));
}

TEST_F(PathControllerFixture, ClockRunsFromCreationAndOnlySetTimeTurnsItBack)
{
    boost::intrusive_ptr<PathController> controller(new PathController());
    controller->Update(0.25f); // before configuration: advances, moves nothing
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.25f);
    controller->SetTime(0.0f);
    boost::intrusive_ptr<IDrawable> target(mesh.get());
    controller->SetTarget(target);
    boost::intrusive_ptr<ITrack> track(new TrackOf<InterpolatorLinear, InterpolatorLinear>());
    track->Serialize(TrackChunk()->GetChild("Track"), false);
    controller->SetTrack(track);
    controller->Update(2.0f); // past the last key: the track holds its end
    ASSERT_EQ(mesh->transforms.size(), 1u);
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]), {10.0f, 0.0f, -5.0f}));
    EXPECT_FLOAT_EQ(controller->GetTime(), 2.0f);
}

TEST_F(PathControllerFixture, TrackWithoutKeysSetsTheIdentityEveryFrame)
{
    boost::shared_ptr<Chunk> chunk = Chunk::Create("Controller");
    chunk->Add(EmptyTrack());
    mesh->transform.SetTranslation(1.0f, 1.0f, 1.0f);
    auto controller = MakeController("TCB", "Linear", chunk);
    controller->Update(0.5f);
    controller->Update(0.5f);
    ASSERT_EQ(mesh->transforms.size(), 2u);
    EXPECT_EQ(mesh->transforms[0], Matrix4x4<float>());
    EXPECT_EQ(mesh->transforms[1], Matrix4x4<float>());
}

TEST_F(PathControllerFixture, BadConfigurationsThrowAndKeepTheTargetBound)
{
    struct Case {
        const char* position;
        const char* rotation;
        int tracks;
        const char* message;
    };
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
        EXPECT_EQ(controller->GetTrack(), nullptr);
        EXPECT_EQ(controller->GetTarget().get(), static_cast<IDrawable*>(mesh.get()));
    }
}

TEST_F(PathControllerFixture, NoTrackChildOrANullKindMakesNoTrackAndMovesNothing)
{
    struct Case {
        const char* position;
        const char* rotation;
        int tracks;
    };
    const Case cases[] = {
        {"Bezier", "Linear", 0}, {"Null", "Bezier", 1}, {"Linear", "Null", 2}, {"Null", "Null", 1},
    };
    for (const Case& c : cases) {
        mesh->transforms.clear();
        auto controller = MakeController(c.position, c.rotation, TrackChunk(c.tracks));
        EXPECT_EQ(controller->GetTrack(), nullptr) << c.position << "/" << c.rotation;
        controller->Update(0.5f);
        EXPECT_TRUE(mesh->transforms.empty());
    }
}

TEST_F(PathControllerFixture, TargetWithoutADrawableLeavesTheClockRunningAlone)
{
    boost::intrusive_ptr<Vl::Core::Engine::Actor> plain(new Vl::Core::Engine::Actor());
    plain->SetId("Plain");
    Vl::Core::Debug::LogCapture log;
    auto controller = Make<PathController>({{"Target", Id("Plain")},
                                            {"TrackTypePosition", boost::any(std::string("Linear"))},
                                            {"TrackTypeRotation", boost::any(std::string("Linear"))}},
                                           TrackChunk());
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_TRUE(log.GetEntries().empty());
    ASSERT_NE(controller->GetTrack(), nullptr);
    controller->Update(0.5f);
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.5f);
    EXPECT_TRUE(mesh->transforms.empty());
}
