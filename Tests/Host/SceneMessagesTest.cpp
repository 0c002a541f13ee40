// Every message of every actor type the engine libraries register, sent with a value of every
// kind to a configured actor of that type in a scene loaded as vlhost loads it: a value the
// handler does not take is refused and logged, and neither the sender nor the frames that
// follow fail. Input bindings, the console, scene messages and plug-ins all send this way.

#include "Host/LibraryLoader.h"
#include "Host/Scene.h"
#include "Host/TypeReference.h"
#include "Support/TempFiles.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Engine/Actor.h"
#include "Core/Engine/Framework.h"
#include "Core/Engine/Identifier.h"
#include "Core/Gui/Window.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/IType.h"
#include "Win32/WindowRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vl::Core::Engine::Actor;
using Vl::Core::Engine::Identifier;

// Ends in a slash, so the file names written into the scene are appended directly.
const std::string Demo = VL_SOURCE_DIR "/Examples/demo/";

// Half a second of a quiet 440 Hz tone, mono 16-bit PCM at 22050 Hz.
std::string WriteTone()
{
    // The RIFF header is written field by field in the order the WAVE format puts them, each as 4
    // or 2 raw bytes in host order.
    const std::string path = Vl::Tests::TempPath("tone.wav");
    const std::uint32_t rate = 22050;
    // 11025 samples of 2 bytes each, so 22050 bytes of sample data.
    const std::uint32_t frames = rate / 2;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the data: 36 + 22050 = 22086.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // A 16-byte PCM format block: format 1 (PCM), 1 channel, the rate, bytes per second (rate ×
    // 2), block size 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The sign flips every 25 samples, a period of 50 samples, so 22050 / 50 = 441 Hz, a
        // square wave at about the stated tone; ±2000 keeps it quiet.
        u16(std::uint16_t(std::int16_t((i / 25) % 2 == 0 ? 2000 : -2000)));
    }
    return path;
}

// A scene with one configured actor of every type that answers messages: a crate whose group a
// camera follows, a mover and a physics body on it, and music, a listener and a sender.
std::string WriteScene(const std::string& tone)
{
    const std::string path = Vl::Tests::TempPath("messages.xml");
    // Every file the scene names is an absolute path, the demo assets under Demo and the tone that
    // was just written, so the scene loads from any working folder.
    std::ofstream(path) << R"(<Scene>
  <Actor Class="Vl::OrrelD3d9::Device" Id="Device"/>
  <Actor Class="Vl::Orrel::Dag::Universes::Universe" Id="Universe" Device="Device"/>
  <Actor Class="Vl::Orrel::Art::Textures::FileTexture" Id="CrateTexture">
    <Layer>)" << Demo << R"(crate.png</Layer>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="LitVertex" Backend="CGVERTEX">
    <Uri>)" << Demo << R"(Lit.vp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Programs::FileProgram" Id="TexturedFragment" Backend="CGFRAGMENT">
    <Uri>)" << Demo << R"(Textured.fp.cg</Uri>
  </Actor>
  <Actor Class="Vl::Orrel::Shader::Shaders::DefaultShader" Id="CrateShader" Universe="Universe"
         VertexProgram="LitVertex" FragmentProgram="TexturedFragment">
    <Param Name="DiffuseMap" Type="Texture" Value="CrateTexture"/>
  </Actor>
  <Actor Class="Vl::Orrel::Dag::Leafs::Light" Id="Sun" Parent="Universe" Position="-4;6;-5"/>
  <Actor Class="Vl::Orrel::Dag::Groups::TransformGroup" Id="CratePlace" Parent="Universe"
         Position="0;2;0"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Mesh" Id="Crate" Parent="CratePlace"
         Uri=")" << Demo << R"(crate.3ds" DefaultShader="CrateShader"/>
  <Actor Class="Vl::Orrel::Dag::Leafs::Camera" Id="Camera" Universe="Universe"
         Parent="CratePlace" Mode="FollowTargetFixedDirection" Direction="0;-0.4;1" Distance="6"/>
  <Actor Class="Vl::Orrel::Dag::TransformControllers::MeshTransformController" Id="Mover"
         Target="CratePlace"/>
  <Actor Class="Vl::PhysicsKarma::Universe" Id="Physics"/>
  <Actor Class="Vl::PhysicsKarma::Material" Id="Wood" Universe="Physics"/>
  <Actor Class="Vl::PhysicsKarma::Body" Id="CrateBody" Universe="Physics" Material="Wood"
         Model="Crate" Target="CratePlace" GeometryType="Box"/>
  <Actor Class="Vl::SoundFmod::Device" Id="Sound"/>
  <Actor Class="Vl::SoundFmod::Stream" Id="Music" Uri=")" << tone << R"("/>
  <Actor Class="Vl::SoundFmod::ThreeDSound::Listener" Id="Ears" Object="Camera"/>
  <Actor Class="Vl::SoundFmod::ThreeDSound::Sender" Id="Knock" Object="CratePlace"
         Uri=")" << tone << R"("/>
</Scene>
)";
    return path;
}

// One value of every kind a message can carry.
std::vector<std::pair<std::string, boost::any>> ValuesOfEveryKind(const boost::intrusive_ptr<Actor>& actor)
{
    using namespace Vl::Core::Math;
    // "none" is an empty boost::any; the "actor" entry carries the receiving actor itself.
    return {{"none", boost::any()},
            {"bool", boost::any(true)},
            {"int", boost::any(3)},
            {"float", boost::any(0.25f)},
            {"double", boost::any(0.25)},
            {"string", boost::any(std::string("Orbit"))},
            {"vector2", boost::any(Vector2<float>(1.0f, 2.0f))},
            {"vector3", boost::any(Vector3<float>(1.0f, 2.0f, 3.0f))},
            {"vector4", boost::any(Vector4<float>(1.0f, 2.0f, 3.0f, 1.0f))},
            {"quaternion", boost::any(Quaternion<float>(0.0f, 0.0f, 0.0f, 1.0f))},
            {"matrix", boost::any(Matrix4x4<float>())},
            {"identifier", boost::any(Identifier("Crate"))},
            {"actor", boost::any(actor)}};
}

class SceneMessagesTest : public ::testing::Test {
protected:
    // The sound output is set before the engine libraries load and the scene creates its sound
    // device.
    void SetUp() override
    {
        // The sound plays to the silent output, whatever this machine has.
        setenv("VL_SOUND_OUTPUT", "nosound", 1);
        // Loaded from the build tree's bin folder, as an installed vlhost would load them from its
        // own.
        libraries.LoadEngineLibraries(VL_BINARY_DIR "/bin");
        Vl::Core::Gui::Window& window = Vl::Core::Engine::GetFramework().GetMainWindow();
        window.SetSize(64, 48);
        // Registers the main window's handle at the same 64 × 48 size given to the window.
        Win32::WindowRegistry::Register(static_cast<HWND>(window.GetHandle().hwnd), 64, 48);
    }

    void TearDown() override
    {
        // The scene's actors go first, then the cached resources, and only then the libraries that
        // hold the code of both.
        scene.Release();
        Vl::Core::Data::GetResourceManager().Clear();
        libraries.UnloadAll();
        Win32::WindowRegistry::Destroy(
            static_cast<HWND>(Vl::Core::Engine::GetFramework().GetMainWindow().GetHandle().hwnd));
        unsetenv("VL_SOUND_OUTPUT");
    }

    Vl::Host::LibraryLoader libraries;
    Vl::Host::Scene scene;
};

TEST_F(SceneMessagesTest, EveryMessageWithEveryKindOfValueNeverEndsTheRun)
{
    // Captured from before the load, so the refusals logged while sending and in the later frames
    // are all recorded.
    Vl::Core::Debug::LogCapture log;
    ASSERT_NO_THROW(scene.Load(WriteScene(WriteTone())));
    // One frame runs before any message is sent, so each actor has been configured and updated
    // once.
    ASSERT_NO_THROW(scene.Update(1.0f / 30.0f, 0));

    std::set<std::string> answering;
    // The types that answer messages, as the host's type reference describes them.
    for (const auto& entry : Vl::Host::TypeReference::GetActorTypes()) {
        if (!Vl::Host::TypeReference::Describe(entry.name).messages.empty()) {
            answering.insert(entry.name);
        }
    }
    ASSERT_FALSE(answering.empty());

    std::set<std::string> covered;
    int sent = 0;
    // Actors without message names are skipped; every other actor's type is counted as covered.
    for (const boost::intrusive_ptr<Actor>& actor : Vl::Core::Engine::GetActors()) {
        const std::vector<std::string> messages = actor->GetMessageNames();
        if (messages.empty()) {
            continue;
        }
        covered.insert(actor->GetType().GetName());
        for (const std::string& message : messages) {
            // Each message gets all 13 values, whatever type its handler takes.
            for (auto& [kind, value] : ValuesOfEveryKind(actor)) {
                SCOPED_TRACE(actor->GetId().GetText() + " " + message + " " + kind);
                // The sender is the identifier "Keys", whatever actor carries that id.
                EXPECT_NO_THROW(actor->SendMsg(Identifier("Keys"), message, value));
                ++sent;
            }
        }
    }
    // Equal sets mean each answering type has an actor in the scene and no actor answers messages
    // outside the reference.
    EXPECT_EQ(covered, answering) << "every type that answers messages has an actor here";
    EXPECT_GT(sent, 100);

    // The frames after the wrong values must also run without throwing.
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_NO_THROW(scene.Update(1.0f / 30.0f, frame)) << "frame " << frame;
    }

    // The wrong values are said, once each: the group's "AddPosition" holding a float is one.
    int refusals = 0;
    // Counts every entry holding the refusal text, whatever its log code.
    for (const auto& entry : log.GetEntries()) {
        refusals += entry.message.find("refused the message") != std::string::npos ? 1 : 0;
    }
    EXPECT_TRUE(log.Contains(2, "Actor 'CratePlace' (Vl::Orrel::Dag::Groups::TransformGroup) "
                                "refused the message 'AddPosition' with a value of type float: "
                                "it takes a value of type Vl::Core::Math::Vector3<float>"));
    EXPECT_GT(refusals, 0);
    // Fewer refusals than sends shows that values of the kind a handler takes pass through
    // unrefused.
    EXPECT_LT(refusals, sent) << "messages holding what their handler takes are not refused";
}

} // namespace
