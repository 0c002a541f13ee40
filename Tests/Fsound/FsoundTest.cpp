/*
 * Drives the FSOUND functions through their life: SetOutput picks an output, Init opens the
 * system, samples and streams load from files written by the helpers, PlaySound and Stream_Play
 * take channels, Update advances state and Close frees everything. FsoundTest mixes into memory
 * through the loopback output so that Render, Rms and PowerAt can measure the result.
 * FsoundSilentTest uses the silent output with the process tick counter set by hand.
 * FsoundOutputTest checks how VL_SOUND_OUTPUT overrides the default output. FSOUND_GetError holds
 * the code of the last call and is read right after it.
 */
#include "Fsound/Fsound.h"
#include "Fsound/FsoundLoopback.h"
#include "Fsound/SoundFiles.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Time/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace Vl::Tests::Fsound;

// Frames per second at the rate Init uses, so Render(Second / 4) mixes a quarter of a second.
constexpr int Second = 44100;

class FsoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetOutput has to come before Init: once the system is open, both calls fail with
        // FMOD_ERR_BUSY, as InitialisationRules shows.
        ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_LOOPBACK));
        ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
        ASSERT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    }
    // Closing after each test lets the next SetUp initialise again.
    void TearDown() override { FSOUND_Close(); }

    // Plays a mono 3D sample at the position with the listener at the origin looking along +z;
    // answers the left and right loudness.
    std::pair<double, double> LoudnessAt(float x, float y, float z)
    {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // The listener sits at the origin, at rest, facing +z with +y up.
        FSOUND_3D_Listener_SetAttributes(origin, origin, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        // Each call loads a fresh looping sample and frees it after the render, so only the
        // listener and global settings such as the roll-off factor carry over between calls.
        FSOUND_SAMPLE* sample =
            FSOUND_Sample_Load(-1, WriteSine("placed.wav", 440.0f, 1.0f).c_str(),
                               FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0);
        const int channel = FSOUND_PlaySound(-1, sample);
        const float position[3] = {x, y, z};
        EXPECT_TRUE(FSOUND_3D_SetAttributes(channel, position, nullptr));
        const std::vector<short> out = Render(Second / 4);
        FSOUND_Sample_Free(sample);
        return {Rms(out, 0), Rms(out, 1)};
    }
};

TEST_F(FsoundTest, StreamPlaysItsFrequencyUntilStoppedAndLoops)
{
    FSOUND_STREAM* stream =
        FSOUND_Stream_OpenFile(WriteSine("music.wav", 1000.0f, 0.25f).c_str(),
                               FSOUND_LOOP_NORMAL, 0);
    ASSERT_NE(stream, nullptr);
    // Opening a stream plays nothing: the output stays under 1e-4 until Play.
    EXPECT_LT(Rms(Render(Second / 10), 0), 1e-4) << "silent before Play";

    const int channel = FSOUND_Stream_Play(-1, stream);
    ASSERT_GE(channel, 0);
    // A second of a quarter-second file: it repeats from its start.
    const std::vector<short> out = Render(Second);
    // The tone's frequency has to carry over 100 times the power found at 1500 Hz, and the last
    // 2000 frames of the second still have to be loud, which is true only if the quarter-second
    // file looped.
    EXPECT_GT(PowerAt(out, 0, 1000.0), 100.0 * PowerAt(out, 0, 1500.0));
    EXPECT_GT(Rms(std::vector<short>(out.end() - 2000, out.end()), 0), 0.05);
    EXPECT_NEAR(Rms(out, 0), Rms(out, 1), 1e-3) << "a stream is not placed";

    ASSERT_TRUE(FSOUND_Stream_Stop(stream));
    Render(64); // the stop fades out over a few frames
    // After the fade, a tenth of a second renders silent.
    EXPECT_LT(Rms(Render(Second / 10), 0), 1e-4);
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
}

// A stream decodes as it plays: a track of any length opens at once, plays on beyond what it
// has queued, ends when it plays once, and starts again from its beginning.
TEST_F(FsoundTest, StreamsDecodeAsTheyPlayWhateverTheirLength)
{
    // 110 minutes: more than a whole decoded file may take in memory.
    const std::string longTrack = WriteSilence("long.wav", 110.0 * 60.0);
    FSOUND_STREAM* endless = FSOUND_Stream_OpenFile(longTrack.c_str(), FSOUND_LOOP_NORMAL, 0);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    ASSERT_NE(endless, nullptr);
    EXPECT_GE(FSOUND_Stream_Play(-1, endless), 0);
    Render(Second / 10);
    FSOUND_Update();
    EXPECT_TRUE(FSOUND_Stream_Close(endless));
    // The large file is removed only after the stream that read it is closed.
    std::filesystem::remove(longTrack);

    // Three seconds played once, heard to their end and no further.
    FSOUND_STREAM* stream =
        FSOUND_Stream_OpenFile(WriteSine("three.wav", 700.0f, 3.0f).c_str(), FSOUND_LOOP_OFF, 0);
    ASSERT_NE(stream, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int channel = FSOUND_Stream_Play(-1, stream);
        ASSERT_GE(channel, 0);
        // The windows run: start from 0 to 0.5 s, played to 2.5 s, end to 2.7 s, a skipped half
        // second to 3.2 s, and after to 3.4 s, past the three-second end. The second round shows
        // that Play after the end starts again from the beginning.
        const std::vector<short> start = Render(Second / 2);
        const std::vector<short> played = Render(Second * 2);
        const std::vector<short> end = Render(Second / 5); // up to 2.7 seconds
        Render(Second / 2);
        const std::vector<short> after = Render(Second / 5);
        for (const auto* part : {&start, &end}) {
            EXPECT_GT(PowerAt(*part, 0, 700.0), 100.0 * PowerAt(*part, 0, 1100.0));
        }
        EXPECT_GT(Rms(std::vector<short>(played.end() - 2000, played.end()), 0), 0.05)
            << "no gap once the first pieces are played";
        EXPECT_LT(Rms(after, 0), 1e-4) << "a stream that plays once ends";
        // IsPlaying is read after an Update, as in each test here that waits for a sound to end.
        FSOUND_Update();
        EXPECT_FALSE(FSOUND_IsPlaying(channel));
    }
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
}

TEST_F(FsoundTest, DecodesOggAndStereoFiles)
{
    // Mono and stereo, wav and ogg; the tone is measured on channel 1, so a mono file has to reach
    // that channel too.
    for (const auto& [name, channels, format] :
         {std::tuple{"a.ogg", 1, "ogg"}, std::tuple{"b.wav", 2, "wav"},
          std::tuple{"c.ogg", 2, "ogg"}}) {
        SCOPED_TRACE(name);
        FSOUND_STREAM* stream =
            FSOUND_Stream_OpenFile(WriteSine(name, 600.0f, 0.5f, channels, format).c_str(),
                                   FSOUND_LOOP_OFF, 0);
        // On failure, the message shows the error code.
        ASSERT_NE(stream, nullptr) << FSOUND_GetError();
        FSOUND_Stream_Play(-1, stream);
        const std::vector<short> out = Render(Second / 5);
        EXPECT_GT(PowerAt(out, 1, 600.0), 100.0 * PowerAt(out, 1, 900.0));
        FSOUND_Stream_Close(stream);
    }
}

TEST_F(FsoundTest, PlacedSoundIsLouderOnItsSideAndQuieterFarAway)
{
    // At x 5 the right side has to be over twice the left, and at x -5 the other way round;
    // straight ahead at distance 1 both sides agree within 10%, and at distance 40 the level falls
    // under a fifth of that.
    const auto [rightLeft, rightRight] = LoudnessAt(5.0f, 0.0f, 0.0f);
    EXPECT_GT(rightRight, 2.0 * rightLeft);
    const auto [leftLeft, leftRight] = LoudnessAt(-5.0f, 0.0f, 0.0f);
    EXPECT_GT(leftLeft, 2.0 * leftRight);
    const auto [aheadLeft, aheadRight] = LoudnessAt(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(aheadLeft, aheadRight, 0.1 * aheadLeft);
    const auto [farLeft, farRight] = LoudnessAt(0.0f, 0.0f, 40.0f);
    EXPECT_LT(farLeft, aheadLeft / 5.0);

    // Roll-off factor 0 stays set for the rest of the test, so at the same distance of 40 the
    // sound now has to come within 20% of the level at distance 1.
    FSOUND_3D_SetRolloffFactor(0.0f);
    const auto [flatLeft, flatRight] = LoudnessAt(0.0f, 0.0f, 40.0f);
    EXPECT_NEAR(flatLeft, aheadLeft, 0.2 * aheadLeft) << "no roll-off: distance does not fade";
}

TEST_F(FsoundTest, TurningTheListenerSwapsTheSides)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(
        -1, WriteSine("turn.wav", 440.0f, 1.0f).c_str(), FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0);
    const int channel = FSOUND_PlaySound(-1, sample);
    const float east[3] = {5.0f, 0.0f, 0.0f};
    // The sound is placed before the listener turns; the render uses both as they stand.
    FSOUND_3D_SetAttributes(channel, east, nullptr);
    // Looking along -z, +x is on the left.
    FSOUND_3D_Listener_SetAttributes(origin, origin, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    const std::vector<short> out = Render(Second / 4);
    EXPECT_GT(Rms(out, 0), 2.0 * Rms(out, 1));
    FSOUND_Sample_Free(sample);
}

TEST_F(FsoundTest, OneShotSampleEndsAndFreesItsChannel)
{
    // Both sounds last 0.1 s, so after half a second only the looping one plays.
    FSOUND_SAMPLE* once = FSOUND_Sample_Load(-1, WriteSine("once.wav", 440.0f, 0.1f).c_str(),
                                             FSOUND_LOOP_OFF | FSOUND_HW3D, 0);
    FSOUND_SAMPLE* loop = FSOUND_Sample_Load(-1, WriteSine("loop.wav", 440.0f, 0.1f).c_str(),
                                             FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0);
    const int a = FSOUND_PlaySound(-1, once);
    const int b = FSOUND_PlaySound(-1, loop);
    ASSERT_NE(a, b);
    Render(Second / 2);
    FSOUND_Update();
    EXPECT_FALSE(FSOUND_IsPlaying(a));
    EXPECT_TRUE(FSOUND_IsPlaying(b));
    // An ended channel's handle is refused with FMOD_ERR_INVALID_PARAM, even when position and
    // velocity are both null.
    EXPECT_FALSE(FSOUND_3D_SetAttributes(a, nullptr, nullptr));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    // Freeing a sample stops the channels playing it.
    FSOUND_Sample_Free(loop);
    EXPECT_FALSE(FSOUND_IsPlaying(b));
    FSOUND_Sample_Free(once);
}

TEST_F(FsoundTest, HandleOfAnEndedSoundNamesNothingOnceItsChannelPlaysAnother)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FSOUND_3D_Listener_SetAttributes(origin, origin, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    FSOUND_SAMPLE* once = FSOUND_Sample_Load(-1, WriteSine("ended.wav", 440.0f, 0.1f).c_str(),
                                             FSOUND_LOOP_OFF | FSOUND_HW3D, 0);
    FSOUND_SAMPLE* loop = FSOUND_Sample_Load(-1, WriteSine("next.wav", 440.0f, 1.0f).c_str(),
                                             FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0);
    // The one-shot sound ends during the half-second render, which frees its channel for the next
    // sound.
    const int ended = FSOUND_PlaySound(-1, once);
    ASSERT_GE(ended, 0);
    Render(Second / 2);
    FSOUND_Update();
    const int next = FSOUND_PlaySound(-1, loop);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, ended) << "the same channel, another sound";
    const float leftSide[3] = {-5.0f, 0.0f, 0.0f};
    const float rightSide[3] = {5.0f, 0.0f, 0.0f};
    // The new handle differs from the ended one, so setting the ended handle to the right fails,
    // and the new sound placed on the left stays there.
    EXPECT_TRUE(FSOUND_3D_SetAttributes(next, leftSide, nullptr));
    EXPECT_FALSE(FSOUND_3D_SetAttributes(ended, rightSide, nullptr));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_FALSE(FSOUND_IsPlaying(ended));
    EXPECT_TRUE(FSOUND_IsPlaying(next));
    const std::vector<short> out = Render(Second / 4);
    EXPECT_GT(Rms(out, 0), 2.0 * Rms(out, 1)) << "the new sound stays on the left";
    FSOUND_Sample_Free(loop);
    FSOUND_Sample_Free(once);
}

TEST_F(FsoundTest, RunsOutOfChannels)
{
    // Init while the system is open fails as busy, so the system is closed and opened again with
    // only two channels.
    FSOUND_Close();
    ASSERT_TRUE(FSOUND_Init(44100, 2, 0));
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(
        -1, WriteSine("busy.wav", 440.0f, 1.0f).c_str(), FSOUND_LOOP_NORMAL, 0);
    const int first = FSOUND_PlaySound(-1, sample);
    const int second = FSOUND_PlaySound(-1, sample);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    // A third sound finds no free channel: the call returns -1 and sets FMOD_ERR_CHANNEL_ALLOC.
    EXPECT_EQ(FSOUND_PlaySound(-1, sample), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_CHANNEL_ALLOC);
    FSOUND_Sample_Free(sample);
}

TEST_F(FsoundTest, FileFailuresGiveTheirCodes)
{
    // The file has a sound's extension but text inside, so it fails as a format error rather than
    // as not found.
    const std::string text = WriteText("notes.wav", "this is not a sound");
    struct Case {
        const char* name;
        int error;
    } cases[] = {
        {"/nonexistent/folder/none.wav", FMOD_ERR_FILE_NOTFOUND},
        {"/tmp", FMOD_ERR_FILE_NOTFOUND},
        {text.c_str(), FMOD_ERR_FILE_FORMAT},
        {nullptr, FMOD_ERR_INVALID_PARAM},
    };
    // Opening a stream and loading a sample fail in each case with the same code; a directory
    // counts as not found, and a null name as an invalid parameter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(FSOUND_Stream_OpenFile(c.name, FSOUND_LOOP_NORMAL, 0), nullptr);
        EXPECT_EQ(FSOUND_GetError(), c.error);
        EXPECT_EQ(FSOUND_Sample_Load(-1, c.name, FSOUND_HW3D, 0), nullptr);
        EXPECT_EQ(FSOUND_GetError(), c.error);
    }
    // A success clears the code.
    FSOUND_Update();
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
}

TEST_F(FsoundTest, StaleAndForeignHandlesAreRefused)
{
    const std::string path = WriteSine("stale.wav", 440.0f, 0.1f);
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, path.c_str(), FSOUND_LOOP_OFF, 0);
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(path.c_str(), FSOUND_LOOP_OFF, 0);
    // A sample is no stream and the other way round.
    EXPECT_EQ(FSOUND_Stream_Play(-1, reinterpret_cast<FSOUND_STREAM*>(sample)), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(FSOUND_PlaySound(-1, reinterpret_cast<FSOUND_SAMPLE*>(stream)), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);

    // The first Free succeeds and clears the code; the second is refused, and neither a freed nor
    // a null sample can play.
    FSOUND_Sample_Free(sample);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    FSOUND_Sample_Free(sample);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(FSOUND_PlaySound(-1, sample), -1);
    EXPECT_EQ(FSOUND_PlaySound(-1, nullptr), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);

    // Close frees every stream: closing it afterwards is refused, not a use of freed memory.
    FSOUND_Close();
    // Stream_Close after Close fails with FMOD_ERR_UNINITIALIZED; after a new Init, the old stream
    // is refused by the new system with FMOD_ERR_INVALID_PARAM.
    EXPECT_FALSE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    ASSERT_TRUE(FSOUND_Init(44100, 8, 0));
    EXPECT_FALSE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
}

TEST_F(FsoundTest, InitialisationRules)
{
    // SetUp left the system open, so both Init and SetOutput are refused as busy.
    EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
    EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);

    FSOUND_Close();
    FSOUND_Close(); // closing twice is harmless
    // With the system closed, Update and Loopback_Render fail as uninitialised.
    FSOUND_Update();
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    EXPECT_FALSE(FSOUND_Loopback_Render(nullptr, 0));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    // A zero or negative rate, zero channels and 100000 channels are each refused as invalid
    // parameters, and so is an output value of 7.
    for (const auto& [rate, channels] : {std::pair{0, 32}, std::pair{44100, 0},
                                         std::pair{44100, 100000}, std::pair{-1, -1}}) {
        EXPECT_FALSE(FSOUND_Init(rate, channels, 0));
        EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    }
    EXPECT_FALSE(FSOUND_SetOutput(7));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);

    // The silent output works like any other but renders nothing into memory.
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    ASSERT_TRUE(FSOUND_Init(22050, 4, 0));
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(
        -1, WriteSine("quiet.wav", 440.0f, 0.1f).c_str(), FSOUND_LOOP_NORMAL, 0);
    EXPECT_GE(FSOUND_PlaySound(-1, sample), 0);
    short buffer[4] = {};
    // The silent output plays sounds but leaves the loopback nothing to render, so Loopback_Render
    // fails.
    EXPECT_FALSE(FSOUND_Loopback_Render(buffer, 2));
}

// The silent output with the process tick counter in the test's hand.
class FsoundSilentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each tick query returns mNow, so time moves only when a test adds to it; TearDown closes
        // the system first and then hands back an empty source.
        Vl::Core::Time::SetTickSource([this] { return mNow; });
        ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
        ASSERT_TRUE(FSOUND_Init(22050, 2, 0));
    }
    void TearDown() override
    {
        FSOUND_Close();
        Vl::Core::Time::SetTickSource({});
    }

    std::uint32_t mNow = 1000;
};

TEST_F(FsoundSilentTest, OneShotSoundsEndWithTimeAndFreeTheirChannels)
{
    FSOUND_SAMPLE* once = FSOUND_Sample_Load(
        -1, WriteSine("short.wav", 440.0f, 0.2f).c_str(), FSOUND_LOOP_OFF | FSOUND_HW3D, 0);
    const int first = FSOUND_PlaySound(-1, once);
    const int second = FSOUND_PlaySound(-1, once);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(FSOUND_PlaySound(-1, once), -1) << "two channels, both busy";

    // Before the sound's length has passed, both still play.
    mNow += 150;
    // The sample lasts 0.2 s: after 150 ticks both sounds still play, and after 250 both have
    // ended, which fits ticks counted in milliseconds.
    FSOUND_Update();
    EXPECT_TRUE(FSOUND_IsPlaying(first));
    EXPECT_TRUE(FSOUND_IsPlaying(second));

    mNow += 100;
    FSOUND_Update();
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_NONE);
    EXPECT_FALSE(FSOUND_IsPlaying(first));
    EXPECT_FALSE(FSOUND_IsPlaying(second));
    // Forty more plays each need a channel, and with only two channels they succeed only because
    // each ended sound gives its channel back after 300 ticks.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const int again = FSOUND_PlaySound(-1, once);
        ASSERT_GE(again, 0);
        mNow += 300;
        FSOUND_Update();
        EXPECT_FALSE(FSOUND_IsPlaying(again));
    }
    FSOUND_Sample_Free(once);
}

TEST_F(FsoundSilentTest, LoopingSoundsPlayOnAndLongPausesAreCut)
{
    FSOUND_SAMPLE* loop = FSOUND_Sample_Load(
        -1, WriteSine("round.wav", 440.0f, 0.1f).c_str(), FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0);
    FSOUND_SAMPLE* once = FSOUND_Sample_Load(
        -1, WriteSine("tail.wav", 440.0f, 0.1f).c_str(), FSOUND_LOOP_OFF | FSOUND_HW3D, 0);
    const int looping = FSOUND_PlaySound(-1, loop);
    const int ending = FSOUND_PlaySound(-1, once);
    // An hour passes in one frame, and the tick counter wraps on the way: only a few seconds are
    // mixed, enough to end the short sound.
    mNow += 3600u * 1000u;
    FSOUND_Update();
    // From 3601000 the counter jumps to 0xFFFFFF00, then adding 0x200 wraps it to 0x100; unsigned
    // subtraction still gives 0x200, which is 512 ticks, for the last frame.
    mNow = 0xFFFFFF00u;
    FSOUND_Update();
    mNow += 0x200u;
    FSOUND_Update();
    // The looping sound plays on through every jump, while the 0.1 s sound has ended.
    EXPECT_TRUE(FSOUND_IsPlaying(looping));
    EXPECT_FALSE(FSOUND_IsPlaying(ending));
    FSOUND_Sample_Free(once);
    FSOUND_Sample_Free(loop);
}

// The output variable is set for one test and removed afterwards; the system is closed.
class FsoundOutputTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Closes the system and removes VL_SOUND_OUTPUT, so neither carries over into the next
        // test.
        FSOUND_Close();
        unsetenv("VL_SOUND_OUTPUT");
    }
    static void SetVariable(const char* value) { setenv("VL_SOUND_OUTPUT", value, 1); }

    // Collects the log entries written during each test of this fixture.
    Vl::Core::Debug::LogCapture mLog;
};

TEST_F(FsoundOutputTest, VariableForcesTheSilentOutputInPlaceOfTheDefault)
{
    // The value is matched without regard to case: both spellings turn the default output into the
    // silent one at Init, and nothing is logged.
    for (const char* value : {"nosound", "NoSound"}) {
        SCOPED_TRACE(value);
        SetVariable(value);
        ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DEFAULT));
        ASSERT_TRUE(FSOUND_Init(44100, 8, 0));
        EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_NOSOUND);
        EXPECT_TRUE(mLog.GetEntries().empty()) << "no audio device was even tried";
        FSOUND_SAMPLE* sample = FSOUND_Sample_Load(
            -1, WriteSine("hush.wav", 440.0f, 0.1f).c_str(), FSOUND_LOOP_NORMAL, 0);
        EXPECT_GE(FSOUND_PlaySound(-1, sample), 0) << "everything works, nothing is heard";
        FSOUND_Close();
    }
}

TEST_F(FsoundOutputTest, ChosenOutputOtherThanTheDefaultIsKept)
{
    SetVariable("nosound");
    // An output chosen explicitly is kept whatever the variable says, so the loopback still
    // renders.
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_LOOPBACK));
    ASSERT_TRUE(FSOUND_Init(44100, 8, 0));
    EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_LOOPBACK);
    short buffer[4] = {};
    EXPECT_TRUE(FSOUND_Loopback_Render(buffer, 2));
}

TEST_F(FsoundOutputTest, UnknownValueIsLoggedAndIgnored)
{
    // An unknown value changes nothing while an output is chosen explicitly.
    SetVariable("loud");
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_NOSOUND);
    ASSERT_TRUE(FSOUND_Init(44100, 8, 0));
    EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_NOSOUND);
    FSOUND_Close();
    // With the default output, Init logs the unknown value: the first entry has code 2 and names
    // both the variable and the value. The log is cleared just before Init, so that entry comes
    // from Init.
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DEFAULT));
    mLog.Clear();
    ASSERT_TRUE(FSOUND_Init(44100, 8, 0));
    ASSERT_FALSE(mLog.GetEntries().empty());
    EXPECT_EQ(mLog.GetEntries()[0].code, 2);
    EXPECT_NE(mLog.GetEntries()[0].message.find("VL_SOUND_OUTPUT"), std::string::npos);
    EXPECT_NE(mLog.GetEntries()[0].message.find("loud"), std::string::npos);
}

} // namespace
