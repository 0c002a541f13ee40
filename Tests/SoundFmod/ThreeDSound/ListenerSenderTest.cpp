/*
 * Tests the 3D listener and sender actors on the loopback output. A Listener bound through Object
 * to an actor places the mixer's listener at that actor. A Sender bound the same way plays a
 * sample and places its channels at the actor on each Update. Side is judged by comparing the RMS
 * of channel 0, the left, with channel 1, the right, usually after a quarter tenth is rendered and
 * discarded so output from before a move does not count. Failed bindings are logged with code 3;
 * without a device, any sound-system call would be logged or leave an error.
 */
#include "SoundFmod/ThreeDSound/Listener.h"
#include "SoundFmod/ThreeDSound/Sender.h"

#include "Core/Debug/Exception.h"
#include "Fsound/SoundFiles.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "SoundFmod/SoundScene.h"

#include <AL/al.h>

namespace {

using namespace SoundTest;
using namespace Vl::Tests::Fsound;
using Vl::Core::Engine::Actor;
using Vl::Core::Engine::Identifier;
using Vl::Core::Io::Url;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Dag::Leafs::Light;
using Vl::SoundFmod::ThreeDSound::Listener;
using Vl::SoundFmod::ThreeDSound::QueryListenerOf;
using Vl::SoundFmod::ThreeDSound::Sender;

constexpr int Tenth = 4410;

class ThreeDSoundTest : public SoundFixture {
protected:
    // A light is used as the actor to follow, with an id to bind by and a position.
    boost::intrusive_ptr<Light> MakeLight(const char* id, const Vector3<float>& position)
    {
        boost::intrusive_ptr<Light> light(new Light());
        light->SetId(id);
        light->SetPosition(position);
        return light;
    }

    // Every sender plays a freshly written half-second 440 Hz tone; looping is on unless asked
    // otherwise.
    boost::intrusive_ptr<Sender> MakeSender(const char* object, bool looping = true)
    {
        return MakeConfigured<Sender>(
            {{"Object", boost::any(Identifier(object))},
             {"Uri", boost::any(Url(WriteSine("tone.wav", 440.0f, 0.5f)))},
             {"Looping", boost::any(looping)}});
    }
};

TEST_F(ThreeDSoundTest, SenderFollowsItsActorAcrossTheListener)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
    ear->SetDirection({0.0f, 0.0f, 1.0f});
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {5.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    boost::intrusive_ptr<Sender> sender = MakeSender("Bell");

    sender->SendMsg("Someone", "Play", boost::any());
    // The listener is updated before the sender, so the sender is placed relative to the ear's
    // pose for this frame.
    listener->Update(0.1f);
    sender->Update(0.1f);
    std::vector<short> out = Render(Tenth);
    // With the ear at the origin facing +z and the bell at +x, the right channel must be over
    // twice the left.
    EXPECT_GT(Rms(out, 1), 2.0 * Rms(out, 0)) << "on the right";

    // Only the sender needs an update to follow its moved actor.
    bell->SetPosition({-5.0f, 0.0f, 0.0f});
    sender->Update(0.1f);
    Render(Tenth / 4);
    out = Render(Tenth);
    EXPECT_GT(Rms(out, 0), 2.0 * Rms(out, 1)) << "moved to the left";

    // The listener turns round: left and right swap.
    ear->SetDirection({0.0f, 0.0f, -1.0f});
    listener->Update(0.1f);
    Render(Tenth / 4);
    out = Render(Tenth);
    EXPECT_GT(Rms(out, 1), 2.0 * Rms(out, 0));
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ThreeDSoundTest, ListenerFacingAnyWayHearsRightAndLeft)
{
    StartDevice();
    // Looking along +x with y up, -z is on the right.
    const std::pair<Vector3<float>, Vector3<float>> cases[] = {
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -5.0f}},
        {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}},
        {{0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, -1.0f}, {-5.0f, 0.0f, 0.0f}},
    };
    for (const auto& [direction, right] : cases) {
        // The trace label x + 2z gives 1, -1, 2 and -2, one value per case.
        SCOPED_TRACE(direction.x + 2 * direction.z);
        // Each case makes its own Ear and Bell, which are destroyed at the end of the case, so the
        // ids are free again for the next one.
        boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
        ear->SetDirection(direction);
        boost::intrusive_ptr<Light> bell = MakeLight("Bell", right);
        boost::intrusive_ptr<Listener> listener =
            MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
        boost::intrusive_ptr<Sender> sender = MakeSender("Bell");
        sender->SendMsg("Someone", "Play", boost::any());
        listener->Update(0.1f);
        sender->Update(0.1f);
        const std::vector<short> out = Render(Tenth);
        EXPECT_GT(Rms(out, 1), 2.0 * Rms(out, 0));
    }
}

TEST_F(ThreeDSoundTest, SecondPlayAddsAChannelAndOnlyThatOneFollows)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {5.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    boost::intrusive_ptr<Sender> sender = MakeSender("Bell");
    listener->Update(0.1f);
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    // The second Play is made while the bell is still at +x, and the bell moves only afterwards.
    sender->SendMsg("Someone", "Play", boost::any());
    bell->SetPosition({-5.0f, 0.0f, 0.0f});
    sender->Update(0.1f);
    Render(Tenth / 4);
    // The first stays on the right, the second went left: both sides alike.
    const std::vector<short> out = Render(Tenth);
    // One channel stays on the right and one follows to the left, so the two sides must match
    // within 15 % and must not be silent.
    EXPECT_NEAR(Rms(out, 0), Rms(out, 1), 0.15 * Rms(out, 0));
    EXPECT_GT(Rms(out, 0), 0.05);
}

TEST_F(ThreeDSoundTest, SenderWhoseSoundEndedLeavesTheNextSoundOnItsChannelAlone)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
    ear->SetDirection({0.0f, 0.0f, 1.0f});
    boost::intrusive_ptr<Light> right = MakeLight("Right", {5.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Light> left = MakeLight("Left", {-5.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    boost::intrusive_ptr<Sender> once = MakeSender("Right", false);
    listener->Update(0.1f);
    once->SendMsg("Someone", "Play", boost::any());
    once->Update(0.1f);
    // Six tenths outlast the half-second sample; the device update runs next, as in a frame.
    Render(Tenth * 6); // the half-second sample ends
    mDevice->Update(0.1f);

    // The next sound is given the channel the ended one had; the first sender's update must not
    // take it to the right.
    boost::intrusive_ptr<Sender> looping = MakeSender("Left");
    looping->SendMsg("Someone", "Play", boost::any());
    looping->Update(0.1f);
    // The ended sender updates after the new one; if it still placed its old channel, it would
    // drag the new sound to the right.
    once->Update(0.1f);
    Render(Tenth / 4);
    const std::vector<short> out = Render(Tenth);
    EXPECT_GT(Rms(out, 0), 2.0 * Rms(out, 1)) << "heard on the left, where its sender is";
}

TEST_F(ThreeDSoundTest, ListenerHandsOnItsVelocity)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {1.0f, 1.0f, 1.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    // Preset to 9 so that a value not written by the listener would fail the checks.
    ALfloat v[3] = {9.0f, 9.0f, 9.0f};
    listener->Update(0.5f);
    alGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.0f);
    ear->SetPosition({2.0f, 1.0f, 3.0f});
    // (2,1,3) minus (1,1,1) is (1,0,2), divided by 0.5 gives (2,0,4).
    listener->Update(0.5f);
    alGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
    // (2, 0, 4) in the engine's left-handed axes is (2, 0, -4) in the mixer's.
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], -4.0f);
}

TEST_F(ThreeDSoundTest, FailedBindingsAreLoggedWithCodeThreeAndStaySilent)
{
    // No device: any sound-system call of the listener would be logged (by the check) or leave
    // an error behind.
    boost::intrusive_ptr<Actor> plain(new Actor());
    plain->SetId("Plain");
    const std::string plainType = plain->GetType().GetName();
    // Plain exists but is a plain actor, so its message names the actor's type; Nobody and Null
    // name no actor at all.
    struct Case {
        const char* object;
        std::string message;
    } cases[] = {
        {"Plain", "Binding Listener to actor '" + plainType + "' failed!"},
        {"Nobody", "Binding Listener to actor 'Nobody' (no such actor) failed!"},
        {"Null", "Binding Listener to actor 'Null' (no such actor) failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        mLog.Clear();
        boost::intrusive_ptr<Listener> listener =
            MakeConfigured<Listener>({{"Object", boost::any(Identifier(c.object))}});
        // Each failed binding logs exactly one entry, with code 3, from the listener's file.
        ASSERT_EQ(mLog.GetEntries().size(), 1u);
        EXPECT_EQ(mLog.GetEntries()[0].code, 3);
        EXPECT_EQ(mLog.GetEntries()[0].line, 71);
        EXPECT_EQ(mLog.GetEntries()[0].file, "SoundFmod\\ThreeDSound\\Listener");
        EXPECT_EQ(mLog.GetEntries()[0].message, c.message);
        // The error is read once before the update, so the check after it reflects only what the
        // update did.
        FSOUND_GetError();
        listener->Update(0.1f);
        EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE) << "no call made";
    }

    mLog.Clear();
    // A sender fails the same way, but its entry is logged from a different place in its
    // configure.
    boost::intrusive_ptr<Sender> sender = MakeConfigured<Sender>(
        {{"Object", boost::any(Identifier("Plain"))}, {"Uri", boost::any(Url("Null"))}});
    ASSERT_EQ(mLog.GetEntries().size(), 1u);
    EXPECT_EQ(mLog.GetEntries()[0].line, 92);
    EXPECT_EQ(mLog.GetEntries()[0].message, "Binding Sender to actor '" + plainType + "' failed!");
}

TEST_F(ThreeDSoundTest, UnboundSenderStillPlaysUnplaced)
{
    StartDevice();
    boost::intrusive_ptr<Sender> sender = MakeSender("Nobody");
    mLog.Clear();
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    // With no actor bound, the sample still plays and is heard, and nothing is logged.
    EXPECT_GT(PowerAt(Render(Tenth), 0, 440.0), 1e-3);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ThreeDSoundTest, LoopingDecidesWhetherTheSampleEnds)
{
    StartDevice();
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {0.0f, 0.0f, 1.0f});
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        boost::intrusive_ptr<Sender> sender = MakeSender("Bell", looping);
        sender->SendMsg("Someone", "Play", boost::any());
        // Six tenths go past the end of the half-second sample; only the looping sender should
        // still be heard.
        Render(Tenth * 6);
        mDevice->Update(0.1f);
        sender->Update(0.1f);
        const bool sounds = PowerAt(Render(Tenth), 0, 440.0) > 1e-3;
        EXPECT_EQ(sounds, looping);
    }
}

// A one-shot sound that has ended leaves its sender with nothing to place: the frames after it
// are quiet in the log, and the next "Play" is placed again.
TEST_F(ThreeDSoundTest, SenderWhoseOneShotEndedIsQuietUntilItsNextPlay)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
    ear->SetDirection({0.0f, 0.0f, 1.0f});
    boost::intrusive_ptr<Light> right = MakeLight("Right", {5.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    listener->Update(0.1f);
    boost::intrusive_ptr<Sender> once = MakeSender("Right", false);
    once->SendMsg("Someone", "Play", boost::any());
    once->Update(0.1f);
    Render(Tenth * 6); // the half-second sample ends
    // A hundred frames after the end: if the sender kept placing its ended sound, each frame would
    // log a failure at that placement.
    for (int frame = 0; frame < 100; ++frame) {
        mDevice->Update(0.1f);
        once->Update(0.1f);
    }
    EXPECT_TRUE(AtLine(129).empty()) << "an ended sound is not placed, so nothing fails";

    once->SendMsg("Someone", "Play", boost::any());
    once->Update(0.1f);
    Render(Tenth / 4);
    const std::vector<short> out = Render(Tenth);
    // A fresh Play is placed again: the sound is heard on the right, where its actor is.
    EXPECT_GT(Rms(out, 1), 2.0 * Rms(out, 0)) << "played again and placed on the right";
    EXPECT_TRUE(AtLine(129).empty());
}

TEST_F(ThreeDSoundTest, SampleThatCannotBeLoadedIsLoggedAndThrows)
{
    StartDevice();
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {0.0f, 0.0f, 1.0f});
    boost::intrusive_ptr<Sender> sender = Make<Sender>(
        {{"Object", boost::any(Identifier("Bell"))}, {"Uri", boost::any(Url("/no/bell.wav"))}});
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    try {
        sender->Configure(chunk, false);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        // The Uri and the error text are joined with no separator.
        EXPECT_EQ(std::string(e.what()), "Unable to open audio sample: /no/bell.wavFile not found");
        EXPECT_EQ(e.GetLine(), 107);
    }
    ASSERT_EQ(AtLine(100).size(), 1u);
    EXPECT_EQ(AtLine(100)[0].message, "File not found");
    mLog.Clear();
    // After the failed load, Play, Update and destruction make no logged call.
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    sender.reset();
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ThreeDSoundTest, SenderOutlivingItsActorStopsFollowing)
{
    StartDevice();
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {3.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Sender> sender = MakeSender("Bell");
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    bell.reset();
    // The light is gone, so this update leaves the channel where the previous one put it, at +x.
    sender->Update(0.1f); // must not touch the destroyed light
    // Still heard on channel 1, the right, from its last placement.
    EXPECT_GT(PowerAt(Render(Tenth), 1, 440.0), 1e-3);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ThreeDSoundTest, SecondConfigureFreesTheFirstSampleBeforeLoadingAnother)
{
    StartDevice();
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {0.0f, 0.0f, 1.0f});
    boost::intrusive_ptr<Sender> sender = MakeSender("Bell");
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    EXPECT_GT(PowerAt(Render(Tenth), 0, 440.0), 1e-3);

    SetProperties(*sender, {{"Uri", boost::any(Url(WriteSine("chime.wav", 700.0f, 0.5f)))}});
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    sender->Configure(chunk, false);
    // The channel of the freed sample is not placed any more.
    sender->Update(0.1f);
    Render(64);
    EXPECT_LT(PowerAt(Render(Tenth), 0, 440.0), 1e-3) << "the first sample is freed";
    sender->SendMsg("Someone", "Play", boost::any());
    sender->Update(0.1f);
    EXPECT_GT(PowerAt(Render(Tenth), 0, 700.0), 1e-3);
    // Destroying the sender must silence both tones.
    sender.reset();
    Render(64);
    const std::vector<short> out = Render(Tenth);
    EXPECT_LT(PowerAt(out, 0, 440.0), 1e-3);
    EXPECT_LT(PowerAt(out, 0, 700.0), 1e-3);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ThreeDSoundTest, DeviceDestroyedFirstLeavesTheFreeToBeLoggedNotACrash)
{
    StartDevice();
    boost::intrusive_ptr<Sender> sender = MakeSender("Nobody");
    sender->SendMsg("Someone", "Play", boost::any());
    mDevice.reset();
    // The second Play comes after the device has been destroyed.
    sender->SendMsg("Someone", "Play", boost::any());
    sender.reset();
    // The sample's free on destruction fails and is logged once, from the Sender's file.
    const auto logged = AtLine(71);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].file, "SoundFmod\\ThreeDSound\\Sender");
    EXPECT_EQ(logged[0].message, "This command failed because FSOUND_Init was not called");
}

TEST_F(ThreeDSoundTest, ListenerOffersTheGlobalFactors)
{
    StartDevice();
    boost::intrusive_ptr<Light> ear = MakeLight("Ear", {0.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Light> bell = MakeLight("Bell", {0.0f, 0.0f, 40.0f});
    boost::intrusive_ptr<Listener> listener =
        MakeConfigured<Listener>({{"Object", boost::any(Identifier("Ear"))}});
    // The listener offers the global-factors interface; a light does not, and the query returns
    // null for it.
    Vl::SoundFmod::ThreeDSound::IListener* factors = QueryListenerOf(listener.get());
    ASSERT_NE(factors, nullptr);
    EXPECT_EQ(QueryListenerOf(bell.get()), nullptr);

    boost::intrusive_ptr<Sender> sender = MakeSender("Bell");
    sender->SendMsg("Someone", "Play", boost::any());
    listener->Update(0.1f);
    sender->Update(0.1f);
    // The bell is 40 units ahead, so distance attenuation keeps it quiet.
    const double far = Rms(Render(Tenth), 0);
    // A rolloff of 0 removes distance attenuation, so the level must rise more than tenfold.
    factors->SetRolloffFactor(0.0f);
    Render(Tenth / 4);
    const double flat = Rms(Render(Tenth), 0);
    EXPECT_GT(flat, 10.0 * far);

    factors->SetDopplerFactor(2.0f);
    // The doppler factor reaches the mixer unchanged.
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 2.0f);
    factors->SetDistanceFactor(2.0f);
    // A distance factor of 2 doubles the speed of sound from 343.3 to 686.6.
    EXPECT_NEAR(alGetFloat(AL_SPEED_OF_SOUND), 2.0f * 343.3f, 0.01f);
}

TEST_F(ThreeDSoundTest, SenderTypeListsStartButLeavesItToTheActor)
{
    boost::intrusive_ptr<Sender> sender = Make<Sender>({});
    const auto& names = sender->GetType().GetProperties();
    // The type lists exactly these four properties, in this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Object", "Uri", "Start", "Looping"}));
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(sender.get()));
    // Looping takes a bool; an int is refused with bad_any_cast.
    EXPECT_THROW(sender->GetType().SetProperty(self, "Looping", boost::any(1)),
                 boost::bad_any_cast);
}

} // namespace
