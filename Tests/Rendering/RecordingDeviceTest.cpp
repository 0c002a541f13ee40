/*
 * Exercises the recording test device: creation by name through reflection, the calls and argument
 * copies it records, programs compiled from scripts, draw records, faults written to the log, lock
 * garbage, texture blits, injected failures and resource counts. Most tests run on
 * RecordingDeviceFixture, which initialises a 32 x 16 device and clears the call list, so the
 * recorded calls start with the test's own. Failed searches the captured log for code-2 lines.
 * Recorded calls are read back per DeviceMethod through CountCalls and GetCalls, and the records
 * keep resources alive, so live-resource counts depend on when ClearCalls runs.
 */
#include "Support/RecordingDevice.h"

#include "Core/Drawing/Surface.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Plane.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Rendering/RecordingDeviceFixture.h"
#include "Support/RecordingPrimitiveBuffer.h"
#include "Support/RecordingProgram.h"
#include "Support/RecordingTexture.h"
#include "Support/RecordingVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Vl::Orrel::Rendering;
using Vl::TestSupport::DeviceMethod;
using Vl::TestSupport::ProgramScript;
using Lock = IResource::LockMode;
using State = IDevice::State;

namespace {

// A Float3 position element with every other field at its default. It serves both as a vertex
// declaration and as the element picked by vertex-buffer Lock.
VertexElement Position()
{
    VertexElement element;
    element.type = DeclType::Float3;
    element.usage = DeclUsage::Position;
    return element;
}

// A 32-bit format. Textures and surfaces in this file share it, so a blit with it is stored; a
// blit with another format is not.
Vl::Core::Drawing::PixelFormat Argb()
{
    return Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                                          0x80000000);
}

} // namespace

// MaxStreams matching DefaultCaps shows that the device made by name starts with the default caps.
TEST(RecordingDeviceTest, IsCreatedByNameAndAnswersForIDevice)
{
    boost::intrusive_ptr<Vl::Core::Reflection::IObject> object =
        Vl::Core::Reflection::CreateObject("RecordingDevice");
    ASSERT_TRUE(object);
    boost::intrusive_ptr<IDevice> device = Vl::Core::Reflection::QueryInterfaceOf<IDevice>(object);
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<RecordingDevice*>(device.get()), nullptr);
    EXPECT_EQ(device->GetCaps().MaxStreams, RecordingDevice::DefaultCaps().MaxStreams);
}

using RecordingDeviceCallsTest = RecordingDeviceFixture;

// The planes vector is cleared and the any is reassigned after SetState, yet the record and the
// state both still hold 2 planes, so SetState must have copied the value.
TEST_F(RecordingDeviceCallsTest, InitializeSetsTheDefaultStatesAndSetStateKeepsACopy)
{
    EXPECT_EQ(mDevice->GetStateAs<IDevice::CullMode>(State::CullMode),
              IDevice::CullMode::CounterClockwise);
    std::vector<Vl::Core::Math::Plane<float>> planes(2);
    boost::any value = planes;
    mDevice->SetState(State::ClipPlanes, value);
    planes.clear();
    value = planes;
    // Exactly 1 because the fixture's ClearCalls dropped the calls made by Initialize.
    ASSERT_EQ(mDevice->CountCalls(DeviceMethod::SetState), 1u);
    const auto call = mDevice->GetCalls(DeviceMethod::SetState)[0];
    EXPECT_EQ(call.Arg<State>(0), State::ClipPlanes);
    using Planes = std::vector<Vl::Core::Math::Plane<float>>;
    EXPECT_EQ(call.Arg<Planes>(1).size(), 2u); // the copy holds the value's own type
    EXPECT_EQ(mDevice->GetStateAs<Planes>(State::ClipPlanes).size(), 2u);
}

// Scale is passed as a pointer to its first float. Because Scale is scripted with 2 floats, both
// are read. Both values are then changed to 99, and the record still holds 2, 3 and 5, which shows
// they were copied at the call.
TEST_F(RecordingDeviceCallsTest, ParameterValuesAreCopiedWhenSet)
{
    ProgramScript script;
    script.parameters = {{"Scale", ParameterType::Float, 0, 2},
                         {"World", ParameterType::Float4x4, 1, 1}};
    mDevice->ScriptProgram("skinning", script);
    std::vector<std::string> errors;
    boost::intrusive_ptr<IProgram> program =
        mDevice->Compile(std::string("// skinning program"), "CGVERTEX", errors);
    ASSERT_TRUE(program);
    float scale[2] = {2.0f, 3.0f};
    Vl::Core::Math::Matrix4x4<float> world;
    world.m[12] = 5.0f;
    boost::any value = &scale[0];
    program->SetParameter("Scale", value);
    value = &world;
    program->SetParameter("World", value);
    scale[1] = 99.0f; // changed after the call: the record keeps the old value
    world.m[12] = 99.0f;

    auto* own = dynamic_cast<Vl::TestSupport::RecordingProgram*>(program.get());
    ASSERT_NE(own->GetValue("Scale"), nullptr);
    EXPECT_EQ(own->GetValue("Scale")->floats, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(own->GetValue("World")->GetMatrix().m[12], 5.0f);
    const auto calls = mDevice->GetCalls(DeviceMethod::ProgramSetParameterByName);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Arg<std::string>(0), "Scale");
    // GetFloat(1) is the second copied float, 3. IsOn ties the record to this program.
    EXPECT_EQ(calls[0].Arg<Vl::TestSupport::ParameterValue>(1).GetFloat(1), 3.0f);
    EXPECT_TRUE(calls[0].IsOn(program.get()));
}

// A script with errors makes Compile return null and copies the script's error lines into errors.
// A script's elements come back from the vertex compile only. Source that matches no script still
// compiles, with no parameters.
TEST_F(RecordingDeviceCallsTest, ScriptedProgramsCompileToWhatTheTestSaid)
{
    ProgramScript broken;
    broken.errors = {"(3): error: undeclared identifier 'tint'"};
    mDevice->ScriptProgram("tint", broken);
    ProgramScript inputs;
    inputs.elements = {Position()};
    inputs.passCount = 2;
    mDevice->ScriptProgram("inputs", inputs);

    std::vector<std::string> errors;
    EXPECT_FALSE(mDevice->Compile(std::string("float4 tint;"), "CGFRAGMENT", errors));
    EXPECT_EQ(errors, broken.errors);

    boost::intrusive_ptr<IProgram> vertex = mDevice->Compile(std::string("inputs"), "CGVERTEX", errors);
    boost::intrusive_ptr<IProgram> fragment =
        mDevice->Compile(std::string("inputs"), "CGFRAGMENT", errors);
    ASSERT_TRUE(vertex && fragment);
    EXPECT_EQ(vertex->GetVertexElements(), inputs.elements);
    EXPECT_EQ(vertex->GetPassCount(), 2);
    EXPECT_TRUE(fragment->GetVertexElements().empty());
    EXPECT_EQ(fragment->GetType(), IProgram::Type::Fragment);
    // Dereferenced without a check, since unscripted source is expected to compile.
    EXPECT_TRUE(mDevice->Compile(std::string("anything else"), "CGVERTEX", errors)->GetParameters().empty());
}

// A draw record captures whatever was active when Draw ran: both buffers, both programs, the
// primitive type and the whole state array, indexed by state number.
TEST_F(RecordingDeviceCallsTest, DrawRecordsWhatWasActive)
{
    boost::intrusive_ptr<IVertexBuffer> vertices = mDevice->CreateVertexBuffer(mDevice->Compile({Position()}), 4);
    boost::intrusive_ptr<IPrimitiveBuffer> primitives =
        mDevice->CreatePrimitiveBuffer(IPrimitiveBuffer::Type::TriangleStrip, 2, 16, false);
    auto* indices = static_cast<std::uint32_t*>(primitives->Lock(Lock::Normal));
    for (std::uint32_t i = 0; i < 4; ++i) {
        indices[i] = i;
    }
    primitives->Unlock();
    std::vector<std::string> errors;
    boost::intrusive_ptr<IProgram> program = mDevice->Compile(std::string("v"), "CGVERTEX", errors);
    vertices->Activate();
    primitives->Activate();
    // Only the vertex program begins pass 0, so the record's fragmentProgram is null.
    program->Begin(0);
    boost::any blend = true;
    mDevice->SetState(State::AlphaBlend, blend);
    mDevice->Begin();
    mDevice->Draw(0, 2);
    mDevice->End();
    ASSERT_EQ(mDevice->GetDraws().size(), 1u);
    const auto& draw = mDevice->GetDraws()[0];
    EXPECT_EQ(draw.vertexBuffer, vertices.get());
    EXPECT_EQ(draw.primitiveBuffer, primitives.get());
    EXPECT_EQ(draw.vertexProgram, program.get());
    EXPECT_EQ(draw.fragmentProgram, nullptr);
    EXPECT_EQ(draw.type, IPrimitiveBuffer::Type::TriangleStrip);
    EXPECT_TRUE(boost::any_cast<bool>(draw.states[std::size_t(State::AlphaBlend)]));
}

// Each faulty Draw is still counted as a call, 4 in all, but adds no draw record. The checks
// follow one another so that each Draw hits exactly one new fault.
TEST_F(RecordingDeviceCallsTest, FaultyDrawsDrawNothingAndLogTheFault)
{
    boost::intrusive_ptr<IVertexBuffer> vertices = mDevice->CreateVertexBuffer(mDevice->Compile({Position()}), 3);
    boost::intrusive_ptr<IPrimitiveBuffer> primitives =
        mDevice->CreatePrimitiveBuffer(IPrimitiveBuffer::Type::TriangleList, 1, 32, false);
    vertices->Activate();
    primitives->Activate();

    mDevice->Draw(0, 1);
    EXPECT_TRUE(Failed("outside Begin/End"));
    mDevice->Begin();
    // Two triangles need 6 indices, but the buffer holds only 3.
    mDevice->Draw(0, 2);
    EXPECT_TRUE(Failed("past the end of the primitive buffer"));
    // Stores index 3 and leaves the buffer locked, so the next Draw fails on the lock before it
    // ever reads the index.
    static_cast<std::uint32_t*>(primitives->Lock(Lock::Normal))[2] = 3;
    mDevice->Draw(0, 1);
    EXPECT_TRUE(Failed("Draw from a locked buffer"));
    primitives->Unlock();
    // Once unlocked, index 3 is reached and equals the vertex count, so it is out of range.
    mDevice->Draw(0, 1);
    EXPECT_TRUE(Failed("index 3 past the 3 vertices"));
    mDevice->End();
    EXPECT_TRUE(mDevice->GetDraws().empty());
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 4u);
}

// A Discard lock returns bytes filled with 0xCD instead of the 1.0f written before. A primitive
// lock shows the same fill across a whole 32-bit index.
TEST_F(RecordingDeviceCallsTest, DiscardLocksHandOutGarbage)
{
    boost::intrusive_ptr<IVertexBuffer> vertices = mDevice->CreateVertexBuffer(mDevice->Compile({Position()}), 1);
    static_cast<float*>(vertices->Lock(Lock::Normal, Position()))[0] = 1.0f;
    const auto* discarded = static_cast<const std::uint8_t*>(vertices->Lock(Lock::Discard, Position()));
    EXPECT_EQ(discarded[0], 0xCD);
    vertices->Unlock();
    boost::intrusive_ptr<IPrimitiveBuffer> primitives =
        mDevice->CreatePrimitiveBuffer(IPrimitiveBuffer::Type::PointList, 2, 16, true);
    EXPECT_EQ(static_cast<const std::uint32_t*>(primitives->Lock(Lock::Discard))[1], 0xCDCDCDCDu);
    primitives->Unlock(); // narrowing the garbage back is a fault of the caller's, and logged
    EXPECT_TRUE(Failed("does not fit a 16-bit buffer"));
}

// A 2 x 2 image at 4 bytes per pixel has rows of 8 bytes, 16 bytes in all; stored.pixels[4] is the
// first byte of the second pixel.
TEST_F(RecordingDeviceCallsTest, BlitStoresImagesOfTheTexturesFormatOnly)
{
    SurfaceDesc desc;
    desc.type = SurfaceType::Texture;
    desc.format = Argb();
    desc.width = desc.height = 2;
    boost::intrusive_ptr<ITexture> texture = mDevice->CreateTexture(desc, 1, false);
    ASSERT_TRUE(texture);
    std::uint32_t pixels[4] = {1, 2, 3, 4};
    Vl::Core::Drawing::Surface image(2, 2, 8, Argb(), pixels);
    texture->Blit(image, 0);
    const auto& stored = dynamic_cast<Vl::TestSupport::RecordingTexture&>(*texture).GetImage(0);
    ASSERT_EQ(stored.pixels.size(), 16u);
    EXPECT_EQ(stored.pixels[4], 2);

    // A 24-bit image, with 2 pixels x 3 bytes = 6 per row, does not match the texture's format, so
    // the blit leaves the stored bytes as they were.
    const Vl::Core::Drawing::PixelFormat rgb(24, 0xFF0000, 0xFF00, 0xFF, 0, 0x80000000);
    std::uint8_t other[12] = {};
    Vl::Core::Drawing::Surface otherImage(2, 2, 6, rgb, other);
    texture->Blit(otherImage, 0);
    EXPECT_EQ(stored.pixels[4], 2); // ignored
    texture->Blit(image, 1);        // a 2D texture has image 0 only
    EXPECT_TRUE(Failed("Blit to image 1"));

    desc.type = SurfaceType::RenderTarget;
    boost::intrusive_ptr<ITexture> target = mDevice->CreateTexture(desc, 1, false);
    target->Blit(image, 0);
    // This message is logged at code 1, not code 2, so Failed would not find it.
    EXPECT_TRUE(mLog.Contains(1, "Blitting to render targets not supported."));
}

// The second CreateTexture argument selects the texture's shape: 1 gives a 2D texture, 6 needs
// width equal to height (here it is 4 x 2), and 4 is refused. Sizes past the caps return null,
// while an empty pixel format throws instead.
TEST_F(RecordingDeviceCallsTest, TexturesTheDeviceCannotMakeAreNullOrThrow)
{
    SurfaceDesc desc;
    desc.type = SurfaceType::Texture;
    desc.format = Argb();
    desc.width = 4;
    desc.height = 2;
    EXPECT_TRUE(mDevice->CreateTexture(desc, 1, false));
    EXPECT_FALSE(mDevice->CreateTexture(desc, 6, false)); // a cube map must be square
    EXPECT_FALSE(mDevice->CreateTexture(desc, 4, false)); // no volume textures
    desc.width = RecordingDevice::DefaultCaps().MaxTextureWidth + 1;
    EXPECT_FALSE(mDevice->CreateTexture(desc, 1, false));
    desc.width = 4;
    desc.format = Vl::Core::Drawing::PixelFormat();
    EXPECT_THROW(mDevice->CreateTexture(desc, 1, false), Vl::Core::Debug::Exception);
}

// FailNext affects only the next call of the named method; the call right after it succeeds. A
// failed Compile reports one error line.
TEST_F(RecordingDeviceCallsTest, InjectedFailuresAnswerNullOnce)
{
    mDevice->FailNext(DeviceMethod::CreatePrimitiveBuffer);
    EXPECT_FALSE(mDevice->CreatePrimitiveBuffer(IPrimitiveBuffer::Type::TriangleList, 1, 16, false));
    EXPECT_TRUE(Failed("injected failure of CreatePrimitiveBuffer"));
    EXPECT_TRUE(mDevice->CreatePrimitiveBuffer(IPrimitiveBuffer::Type::TriangleList, 1, 16, false));
    mDevice->FailNext(DeviceMethod::CompileProgram);
    std::vector<std::string> errors;
    EXPECT_FALSE(mDevice->Compile(std::string("x"), "CGVERTEX", errors));
    EXPECT_EQ(errors.size(), 1u);
}

// Resources are counted per object, not per reference. 4 = texture, declaration, buffer and its
// stream. Releasing the buffer leaves 2, because the CreateVertexBuffer record still holds the
// declaration. ClearCalls leaves 1, the texture, which the test still holds.
TEST(RecordingDeviceLifetimeTest, ResourcesAreCountedAndMayOutliveTheDevice)
{
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    SurfaceDesc backBuffer;
    backBuffer.width = backBuffer.height = 8;
    device->Initialize(backBuffer, 60, nullptr, true);
    SurfaceDesc desc;
    desc.type = SurfaceType::RenderTarget;
    desc.format = Argb();
    desc.width = desc.height = 4;
    boost::intrusive_ptr<ITexture> target = device->CreateTexture(desc, 1, false);
    boost::any value = target;
    device->SetState(State::RenderTarget, value); // the record holds the texture
    boost::intrusive_ptr<IVertexBuffer> vertices = device->CreateVertexBuffer(device->Compile({Position()}), 2);
    EXPECT_EQ(device->GetLiveResources(), 4); // texture, declaration, buffer and its stream
    vertices->Activate();
    vertices = nullptr;
    EXPECT_EQ(device->GetLiveResources(), 2); // the record of CreateVertexBuffer holds the declaration
    device->ClearCalls();
    EXPECT_EQ(device->GetLiveResources(), 1);
    // The device is released while the texture is still alive; the Blit afterwards must run
    // without touching the freed device.
    device = nullptr; // released before the texture: nothing may leak or dangle
    Vl::Core::Drawing::Surface empty;
    target->Blit(empty, 0);
}
