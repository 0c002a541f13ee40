/*
 * Tests the stream actor on the loopback output: Play and Stop, the Start property, reload and a
 * second configure, a Null Uri, files that cannot be opened, a device destroyed first, dispatch to
 * overrides, and typed properties. Each check renders output and looks for power at one frequency,
 * so it hears what the mixer produced after the messages before it. Failures appear as log entries
 * and as exceptions whose text joins the Uri and the error text with no separator.
 */
#include "SoundFmod/Stream.h"

#include "Core/Debug/Exception.h"
#include "Fsound/SoundFiles.h"
#include "SoundFmod/SoundScene.h"

namespace {

using namespace SoundTest;
using namespace Vl::Tests::Fsound;
using Vl::Core::Io::Url;
using Vl::SoundFmod::Stream;

// The number of output samples one check renders; the 3D tests render six of these to outlast a
// half-second sample.
constexpr int Tenth = 4410;

using StreamTest = SoundFixture;

// Renders Tenth samples and reports whether channel 0 has power above 1e-3 at the frequency; every
// call advances the mix.
bool Sounds(int frequency)
{
    const std::vector<short> out = Render(Tenth);
    return PowerAt(out, 0, frequency) > 1e-3;
}

TEST_F(StreamTest, PlaysOnPlayAndStopsOnStop)
{
    StartDevice();
    boost::intrusive_ptr<Stream> stream =
        MakeConfigured<Stream>({{"Uri", boost::any(Url(WriteSine("song.wav", 800.0f, 0.2f)))}});
    // Without Start set, configuring opens the stream but leaves it silent.
    EXPECT_FALSE(Sounds(800)) << "\"Start\" false stays silent";
    stream->SendMsg("Someone", "Play", boost::any());
    EXPECT_TRUE(Sounds(800));
    // Rendering four more tenths goes past the end of the 0.2 s file, so the sound heard
    // afterwards proves the stream loops.
    Render(4 * Tenth);
    EXPECT_TRUE(Sounds(800)) << "a stream repeats from its start";
    stream->SendMsg("Someone", "Stop", boost::any());
    // A short render lets the stop reach the output before the check.
    Render(64);
    EXPECT_FALSE(Sounds(800));
    stream->SendMsg("Someone", "Play", boost::any());
    EXPECT_TRUE(Sounds(800));
    stream.reset();
    Render(64);
    EXPECT_FALSE(Sounds(800)) << "destroying closes it";
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(StreamTest, StartPlaysAtOnceAndReloadOpensNothingNew)
{
    StartDevice();
    boost::intrusive_ptr<Stream> stream =
        MakeConfigured<Stream>({{"Uri", boost::any(Url(WriteSine("start.ogg", 500.0f, 0.5f, 1,
                                                                  "ogg")))},
                                {"Start", boost::any(true)}});
    EXPECT_TRUE(Sounds(500));
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    // True marks a reload. If it opened a second stream, that stream would keep sounding after the
    // Stop below.
    stream->Configure(chunk, true);
    stream->SendMsg("Someone", "Stop", boost::any());
    Render(64);
    EXPECT_FALSE(Sounds(500)) << "one stream, not a second one opened by the reload";
}

TEST_F(StreamTest, SecondConfigureClosesTheFirstStreamBeforeOpeningAnother)
{
    StartDevice();
    boost::intrusive_ptr<Stream> stream =
        MakeConfigured<Stream>({{"Uri", boost::any(Url(WriteSine("first.wav", 800.0f, 0.2f)))},
                                {"Start", boost::any(true)}});
    EXPECT_TRUE(Sounds(800));
    // A new Uri, followed by a first-time configure (false), must close the 800 Hz stream and open
    // the 500 Hz one.
    SetProperties(*stream, {{"Uri", boost::any(Url(WriteSine("second.wav", 500.0f, 0.2f)))}});
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    stream->Configure(chunk, false);
    Render(64);
    EXPECT_FALSE(Sounds(800)) << "the first stream is closed, not left playing";
    EXPECT_TRUE(Sounds(500));
    stream->SendMsg("Someone", "Stop", boost::any());
    Render(64);
    EXPECT_FALSE(Sounds(800));
    EXPECT_FALSE(Sounds(500));
    // Playing and then destroying at once: destruction alone must silence it.
    stream->SendMsg("Someone", "Play", boost::any());
    stream.reset();
    Render(64);
    EXPECT_FALSE(Sounds(800));
    EXPECT_FALSE(Sounds(500));
    EXPECT_TRUE(mLog.GetEntries().empty());
}

// No StartDevice, so any sound-system call would fail and be logged; the empty log proves that a
// Null Uri makes none.
TEST_F(StreamTest, NullUriMakesNoSoundSystemCall)
{
    // No device: any call would fail and be logged.
    boost::intrusive_ptr<Stream> stream =
        MakeConfigured<Stream>({{"Uri", boost::any(Url("Null"))}, {"Start", boost::any(true)}});
    stream->SendMsg("Someone", "Play", boost::any());
    stream->SendMsg("Someone", "Stop", boost::any());
    stream.reset();
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(StreamTest, FileThatCannotBeOpenedIsLoggedAndThrows)
{
    StartDevice();
    const std::string text = WriteText("lyrics.ogg", "la la la");
    // A path that does not exist, and a text file named .ogg whose contents no decoder accepts.
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/song.ogg", "File not found"},
        {text, "Unknown file format"},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        mLog.Clear();
        boost::intrusive_ptr<Stream> stream = Make<Stream>({{"Uri", boost::any(Url(name))}});
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
        try {
            stream->Configure(chunk, false);
            FAIL() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            // The Uri and the error text are joined with no separator, for example
            // "/nonexistent/song.oggFile not found".
            EXPECT_EQ(std::string(e.what()), "Unable to open audio stream: " + name + error);
            EXPECT_EQ(e.GetLine(), 86);
            EXPECT_EQ(e.GetFile(), "SoundFmod\\Stream");
        }
        // Exactly one entry, carrying code 2, is logged where the open is checked, and its message
        // is the error text alone.
        ASSERT_EQ(AtLine(79).size(), 1u);
        EXPECT_EQ(AtLine(79)[0].code, 2);
        EXPECT_EQ(AtLine(79)[0].message, error);
        // A failed stream stays a valid actor that does nothing.
        mLog.Clear();
        stream->SendMsg("Someone", "Play", boost::any());
        stream.reset();
        EXPECT_TRUE(mLog.GetEntries().empty());
    }
}

TEST_F(StreamTest, DeviceDestroyedFirstLeavesTheCloseToBeLoggedNotACrash)
{
    StartDevice();
    boost::intrusive_ptr<Stream> stream =
        MakeConfigured<Stream>({{"Uri", boost::any(Url(WriteSine("late.wav", 800.0f, 0.2f)))}});
    // Destroying the device first closes the sound system, so the stream's own close afterwards
    // fails and is logged, once, rather than crashing.
    mDevice.reset(); // the sound system frees the stream with everything else
    stream.reset();
    ASSERT_EQ(AtLine(64).size(), 1u);
    EXPECT_EQ(AtLine(64)[0].message, "This command failed because FSOUND_Init was not called");
}

// Counts Play messages and then forwards each one to Stream::Play.
class CountingStream : public Stream {
public:
    void Play(const Vl::Core::Engine::Identifier& sender, boost::any& value) override
    {
        ++plays;
        Stream::Play(sender, value);
    }
    int plays = 0;
};

TEST_F(StreamTest, MessagesReachTheOverridesOfADerivedStream)
{
    // Never configured and no device, yet both messages still dispatch to the override.
    boost::intrusive_ptr<CountingStream> stream(new CountingStream());
    stream->SendMsg("Someone", "Play", boost::any());
    stream->SendMsg("Someone", "Play", boost::any());
    EXPECT_EQ(stream->plays, 2);
}

TEST_F(StreamTest, PropertiesOfTheWrongTypeAreRefused)
{
    boost::intrusive_ptr<Stream> stream = Make<Stream>({{"Start", boost::any(true)}});
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(stream.get()));
    // A value of the wrong type is refused with bad_any_cast, and the earlier values stay: Start
    // remains true and Uri remains "Null".
    EXPECT_THROW(stream->GetType().SetProperty(self, "Start", boost::any(0)),
                 boost::bad_any_cast);
    EXPECT_THROW(stream->GetType().SetProperty(self, "Uri", boost::any(std::string("a.ogg"))),
                 boost::bad_any_cast);
    EXPECT_TRUE(boost::any_cast<bool>(stream->GetType().GetProperty(self, "Start")));
    EXPECT_EQ(boost::any_cast<Url>(stream->GetType().GetProperty(self, "Uri")).GetText(), "Null");
}

} // namespace
