/*
 * Checks Device2d, the overlay device that queues textured screen quads by layer and flushes them
 * in batches through a rendering device. It also checks DrawQuad, which draws one quad directly
 * with a screen quad set of programs and buffers built for each rendering device. The recording
 * device of GuiFixture lets each test count calls, read the sent parameters and inspect the states
 * in force at each draw. The tests cover batch order, blend and alpha settings captured at queue
 * time, state restoration, parameter caching, a missing or failing device, and the warnings for
 * bindings that name nothing.
 */
#include "Gui/GuiFixture.h"

#include "Orrel/Gui/IDrawItem2d.h"
#include "Orrel/Gui/OverlayItem.h"

#include <cmath>

using Vl::Orrel::Gui::Device2d;
using Vl::Orrel::Gui::DrawQuad;
using Vl::Orrel::Gui::QueuedQuad;

namespace {

// A 2D device that notes the x position of every quad of every batch it flushes.
class BatchRecordingDevice2d : public Device2d {
public:
    // The x positions are recorded in the order the base class receives them, and the batch is
    // then handed on unchanged.
    void FlushBatch(Batch& batch) override
    {
        std::vector<float> xs;
        for (const auto& entry : batch) {
            xs.push_back(entry.second.position.x);
        }
        batches.push_back(xs);
        // Delegating to the base class is what draws the quads; without it the five expected draws
        // would not happen.
        Device2d::FlushBatch(batch);
    }
    std::vector<std::vector<float>> batches;
};

} // namespace

class Device2dTest : public GuiFixture {
protected:
    // All the quads share size, rotation, colour and texture coordinates, so the x position alone
    // tells them apart in a batch.
    void Queue(Vl::Orrel::Gui::IDevice2d& device, float x, int layer,
               const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture)
    {
        device.QueueQuad(Vector2(x, 0), Vector2(0.1f, 0.1f), 0, Vector4(1, 1, 1, 1), Vector2(0, 0),
                         Vector2(1, 1), layer, texture);
    }
};

TEST_F(Device2dTest, QueueIsDrawnByAscendingLayerWithEachTexturesQuadsTogether)
{
    auto device2d = Make<BatchRecordingDevice2d>("Batches", {{"Device", Id("Device")}});
    auto a = MakeTexture();
    auto b = MakeTexture();
    Queue(*device2d, 0.1f, 2, a);
    Queue(*device2d, 0.2f, -1, b);
    Queue(*device2d, 0.3f, 2, b);
    Queue(*device2d, 0.4f, 2, a);
    Queue(*device2d, 0.5f, 2, a);

    device2d->Render();

    // There is one batch for each layer, in ascending order: layer -1 holds only 0.2, and layer 2
    // holds the other four.
    ASSERT_EQ(device2d->batches.size(), 2u);
    EXPECT_EQ(device2d->batches[0], std::vector<float>({0.2f}));
    const std::vector<float> aFirst{0.1f, 0.4f, 0.5f, 0.3f};
    const std::vector<float> bFirst{0.3f, 0.1f, 0.4f, 0.5f};
    // Within a layer, the quads of each texture stay together in queue order, but the order of the
    // two textures is not fixed, so both orders are accepted.
    EXPECT_TRUE(device2d->batches[1] == aFirst || device2d->batches[1] == bFirst);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 5u);
    EXPECT_TRUE(device2d->GetQueue().empty());

    // The queue lives for one frame; an empty queue still flushes once.
    device2d->batches.clear();
    device2d->Render();
    EXPECT_EQ(device2d->batches, std::vector<std::vector<float>>({{}}));
}

TEST_F(Device2dTest, QuadsKeepTheSettingsInForceWhenQueuedOnEveryDevice)
{
    auto other = Make<Device2d>("Other", {{"Device", Id("Device")}});
    other->SetBlendDefaults(IDevice::BlendMode::SrcAlpha, IDevice::BlendMode::InvSrcAlpha,
                            IDevice::BlendOp::Add, true);
    other->SetAlphaTestDefaults(7, true);
    // This quad is queued on mDevice2d after the defaults were set on the other device, and it
    // takes those settings.
    Queue(*mDevice2d, 0.1f, 0, nullptr);
    mDevice2d->SetBlendDefaults(IDevice::BlendMode::One, IDevice::BlendMode::Zero,
                                IDevice::BlendOp::Subtract, false);
    mDevice2d->SetAlphaTestDefaults(0, false);
    // The second quad captures blending and alpha testing switched off.
    Queue(*mDevice2d, 0.2f, 0, nullptr);

    ASSERT_EQ(mDevice2d->GetQueue().size(), 2u);
    const QueuedQuad& first = mDevice2d->GetQueue().begin()->second;
    EXPECT_TRUE(first.blend);
    EXPECT_EQ(first.blendSource, IDevice::BlendMode::SrcAlpha);
    EXPECT_EQ(first.blendDestination, IDevice::BlendMode::InvSrcAlpha);
    EXPECT_TRUE(first.alphaTest);
    EXPECT_EQ(first.alphaReference, 7);

    mDevice2d->Render();
    // Per quad its own switch, then both off after the batch.
    EXPECT_EQ(BoolStates(IDevice::State::AlphaBlend), std::vector<bool>({true, false, false}));
    EXPECT_EQ(BoolStates(IDevice::State::AlphaTest), std::vector<bool>({true, false, false}));
}

TEST_F(Device2dTest, RenderLeavesSceneStatesAndNoBlendingEvenAfterStandaloneItems)
{
    boost::any blend(true);
    // Blending is on before Render, so the check below shows that Render switches it off.
    mDevice->SetState(IDevice::State::AlphaBlend, blend);
    // An overlay item that draws one standalone quad and queues another.
    class StandaloneItem : public Vl::Orrel::Gui::OverlayItem {
    public:
        void Draw(Vl::Orrel::Gui::IDevice2d* device) override
        {
            DrawQuad(Vector2(0, 0), Vector2(1, 1), 0, Vector4(1, 1, 1, 1), Vector2(0, 0),
                     Vector2(1, 1), nullptr, device->GetDevice(), true, false);
            OverlayItem::Draw(device);
        }
    };
    auto item = Make<StandaloneItem>("Item", {{"Device2d", Id("Device2d")}});
    ASSERT_EQ(mDevice2d->GetItems().size(), 1u);
    // The calls are cleared so that only the draws of this Render are counted.
    mDevice->ClearCalls();

    mDevice2d->Render();

    // One draw is the standalone quad and one is the quad the item queued.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 2u);
    EXPECT_EQ(mDevice->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
    EXPECT_TRUE(mDevice->GetStateAs<bool>(IDevice::State::DepthWrite));
    EXPECT_EQ(mDevice->GetStateAs<IDevice::DepthMode>(IDevice::State::DepthMode),
              IDevice::DepthMode::ZBuffer);
    EXPECT_FALSE(mDevice->GetStateAs<bool>(IDevice::State::AlphaBlend));
    EXPECT_FALSE(mDevice->GetStateAs<bool>(IDevice::State::AlphaTest));
    // Every draw happened with culling off and depth off.
    for (const auto& draw : mDevice->GetDraws()) {
        EXPECT_EQ(boost::any_cast<IDevice::CullMode>(draw.states[int(IDevice::State::CullMode)]),
                  IDevice::CullMode::None);
        EXPECT_EQ(boost::any_cast<IDevice::DepthMode>(draw.states[int(IDevice::State::DepthMode)]),
                  IDevice::DepthMode::Off);
    }
    // A correct item and device log nothing during Render.
    EXPECT_EQ(mLog.GetEntries().size(), 0u);
}

TEST_F(Device2dTest, ScreenQuadSetIsBuiltOnceWithAUnitQuad)
{
    mDevice2d->Render();
    // The first Render builds the set: three programs, one vertex buffer and one primitive buffer.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CompileProgram), 3u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CreateVertexBuffer), 1u);
    const auto primitives = mDevice->GetCalls(DeviceMethod::CreatePrimitiveBuffer);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].Arg<int>(1), 2); // two triangles

    mDevice->ClearCalls();
    mDevice2d->Render();
    // The second Render reuses the set, so nothing is compiled.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CompileProgram), 0u);
}

TEST_F(Device2dTest, EachRenderingDeviceDrawsWithAScreenQuadSetOfItsOwn)
{
    mDevice2d->Render();
    // The second rendering device is given its own screen programs, a 320 x 240 back buffer and an
    // open frame, and its calls are then cleared so that only the DrawQuad calls below are
    // counted.
    boost::intrusive_ptr<RecordingDevice> other(new RecordingDevice());
    ScriptScreenPrograms(*other);
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 320;
    backBuffer.height = 240;
    other->Initialize(backBuffer, 60, nullptr, true);
    other->Begin();
    other->ClearCalls();
    mDevice->ClearCalls();
    mLog.Clear();

    // DrawQuad takes the rendering device as an intrusive_ptr to IDevice.
    const boost::intrusive_ptr<IDevice> otherRef(other);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        DrawQuad(Vector2(0, 0), Vector2(1, 1), 0, Vector4(1, 1, 1, 1), Vector2(0, 0),
                 Vector2(1, 1), nullptr, otherRef, true, false);
    }
    // Built once on the other device, with its own buffers and programs, and drawn there.
    EXPECT_EQ(other->CountCalls(DeviceMethod::CompileProgram), 3u);
    EXPECT_EQ(other->CountCalls(DeviceMethod::CreateVertexBuffer), 1u);
    EXPECT_EQ(other->CountCalls(DeviceMethod::CreatePrimitiveBuffer), 1u);
    EXPECT_EQ(other->CountCalls(DeviceMethod::Draw), 2u);
    // Nothing was drawn or begun on the first device, so the set used belonged to the other
    // device.
    EXPECT_TRUE(mDevice->GetCalls(DeviceMethod::Draw).empty());
    EXPECT_TRUE(mDevice->GetCalls(DeviceMethod::ProgramBegin).empty());

    // The first device keeps its own set.
    mDevice2d->Render();
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CompileProgram), 0u);
    // Program begins without any compilation show that the first device's set was kept.
    EXPECT_GE(mDevice->CountCalls(DeviceMethod::ProgramBegin), 2u);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(Device2dTest, DrawQuadSendsOnlyWhatChanged)
{
    auto texture = MakeTexture();
    const Vector2 position(0, 0);
    const Vector2 size(0.5f, 0.25f);
    const Vector4 colour(1, 0, 0, 1);
    DrawQuad(position, size, 0, colour, Vector2(0, 0), Vector2(1, 1), texture, mDeviceRef, false, true);

    const auto positions = SentValues("screenPosition");
    ASSERT_FALSE(positions.empty());
    // Half a texel up and left on 800 x 600.
    EXPECT_FLOAT_EQ(positions.back().GetVector().x, -0.5f / 800);
    EXPECT_FLOAT_EQ(positions.back().GetVector().y, -0.5f / 600);
    EXPECT_EQ(SentValues("screenSize").back().GetVector(), Vector4(0.5f, 0.25f, 0, 0));
    EXPECT_EQ(SentValues("screenColor").back().GetVector(), colour);
    ASSERT_EQ(SentValues("diffuseTexture").size(), 1u);
    EXPECT_EQ(SentValues("diffuseTexture")[0].texture, texture);

    // The same quad again: only the draw reaches the device.
    mDevice->ClearCalls();
    DrawQuad(position, size, 0, colour, Vector2(0, 0), Vector2(1, 1), texture, mDeviceRef, false, true);
    // Sending no parameters and locking no vertex buffer shows that the device keeps the last
    // values it sent and skips the unchanged ones.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::ProgramSetParameterByName), 0u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::VertexBufferLock), 0u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 1u);

    // A rotation changes its parameter; new corners are written through a discard lock; a null
    // texture binds nothing.
    mDevice->ClearCalls();
    // Both the rotation and the texture coordinates change here, while the position, size and
    // colour stay as they were.
    DrawQuad(position, size, 2.0f, colour, Vector2(0.25f, 0), Vector2(0.5f, 1), nullptr, mDeviceRef,
             false, true);
    EXPECT_EQ(SentValues("screenRotation").back().GetVector(), Vector4(2, 0, 0, 0));
    EXPECT_TRUE(SentValues("diffuseTexture").empty());
    const auto locks = mDevice->GetCalls(DeviceMethod::VertexBufferLock);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].Arg<Vl::Orrel::Rendering::IResource::LockMode>(0),
              Vl::Orrel::Rendering::IResource::LockMode::Discard);
    EXPECT_EQ(locks[0].Arg<Vl::Orrel::Rendering::VertexElement>(1).usage,
              Vl::Orrel::Rendering::DeclUsage::TexCoord);
}

TEST_F(Device2dTest, StandaloneDrawQuadSetsAndRestoresTheStatesAroundThePrograms)
{
    DrawQuad(Vector2(0, 0), Vector2(1, 1), 0, Vector4(1, 1, 1, 1), Vector2(0, 0), Vector2(1, 1),
             nullptr, mDeviceRef, true, false);
    std::vector<std::string> names;
    // Only the state, program and draw calls are kept, so that their order can be compared.
    for (const auto& call : mDevice->GetCalls()) {
        const std::string name = Vl::TestSupport::GetMethodName(call.method);
        if (name == "SetState" || name == "ProgramBegin" || name == "ProgramEnd" || name == "Draw") {
            names.push_back(name);
        }
    }
    // Three states are set and two programs are begun before the draw; afterwards both programs
    // end and the same three states are set again.
    const std::vector<std::string> expected = {"SetState",   "SetState",   "SetState", "ProgramBegin",
                                               "ProgramBegin", "Draw",     "ProgramEnd", "ProgramEnd",
                                               "SetState",   "SetState",   "SetState"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(mDevice->GetDraws().size(), 1u);
    EXPECT_NE(mDevice->GetDraws()[0].fragmentProgram, nullptr);
    // Depth writing is switched on again after the standalone draw.
    EXPECT_TRUE(mDevice->GetStateAs<bool>(IDevice::State::DepthWrite));
}

TEST_F(Device2dTest, WithoutARenderingDeviceNothingIsDrawnAndNothingFails)
{
    // "Missing" names no actor, so the 2D device is left without a rendering device.
    auto lone = Make<Device2d>("Lone", {{"Device", Id("Missing")}});
    EXPECT_FALSE(lone->GetDevice());
    Queue(*lone, 0.1f, 0, nullptr);
    lone->Render();
    // The queue is emptied even though nothing could be drawn.
    EXPECT_TRUE(lone->GetQueue().empty());
    DrawQuad(Vector2(0, 0), Vector2(1, 1), 0, Vector4(1, 1, 1, 1), Vector2(0, 0), Vector2(1, 1),
             nullptr, nullptr, true, true);
    // With no device given, DrawQuad builds no screen quad resources.
    EXPECT_FALSE(Vl::Orrel::Gui::HasScreenQuadResources());
    EXPECT_EQ(mDevice->GetCalls().size(), 0u);
}

TEST_F(Device2dTest, FailedScreenProgramsDrawNothingButRestoreTheStates)
{
    Vl::TestSupport::ProgramScript broken;
    // Every program this device compiles is scripted to fail with this error.
    broken.errors = {"syntax error"};
    auto device = boost::intrusive_ptr<RecordingDevice>(new RecordingDevice());
    device->ScriptProgram("", broken);
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 64;
    backBuffer.height = 64;
    device->Initialize(backBuffer, 60, nullptr, true);
    device->Begin();
    // The 2D device below finds its rendering device by this id.
    device->SetId("Broken");
    auto device2d = Make<Device2d>("BrokenOverlay", {{"Device", Id("Broken")}});
    Queue(*device2d, 0.1f, 0, nullptr);

    device2d->Render();

    EXPECT_EQ(device->CountCalls(DeviceMethod::Draw), 0u);
    // With the programs failed, no program is begun and nothing is drawn.
    EXPECT_EQ(device->CountCalls(DeviceMethod::ProgramBegin), 0u);
    // The states are still restored, so depth writing is on again.
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::DepthWrite));
}

// A 2D device whose "Device" names no rendering device, or an item whose "Device2d" names no 2D
// device, loses its overlay or item: one warning, shown without --verbose, names the actor and
// the identifier. "Null" asks for nothing and says nothing, as does a right binding.
TEST_F(Device2dTest, BindingsThatNameNothingAreNamedWhereTheOverlayIsLost)
{
    struct Case {
        const char* what;
        bool item; // an overlay item, else a 2D device
        const char* binding;
        const char* warning; // none: nothing is logged
    };
    const Case cases[] = {
        {"2D device, misspelt Device", false, "Devcie",
         "Warning: 2D device 'Bound': \"Device\" 'Devcie' names no rendering device, so the "
         "overlay is not drawn"},
        {"2D device, a 2D device as Device", false, "Device2d",
         "Warning: 2D device 'Bound': \"Device\" 'Device2d' names no rendering device, so the "
         "overlay is not drawn"},
        {"2D device, no Device", false, "Null", nullptr},
        {"2D device, right", false, "Device", nullptr},
        {"item, misspelt Device2d", true, "Device2D",
         "Warning: overlay item 'Bound': \"Device2d\" 'Device2D' names no 2D device, so the item "
         "is not drawn"},
        {"item, no Device2d", true, "Null", nullptr},
        {"item, right", true, "Device2d", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own capture, so it sees only the entries logged while it builds its
        // actor.
        Vl::Core::Debug::LogCapture log;
        if (c.item) {
            Make<Vl::Orrel::Gui::OverlayItem>("Bound", {{"Device2d", Id(c.binding)}});
        } else {
            Make<Device2d>("Bound", {{"Device", Id(c.binding)}});
        }
        if (c.warning == nullptr) {
            EXPECT_TRUE(log.GetEntries().empty());
            continue;
        }
        ASSERT_EQ(log.GetEntries().size(), 1u);
        // When the check fails, the first logged message is printed next to the expected one.
        EXPECT_TRUE(log.Contains(2, c.warning)) << log.GetEntries()[0].message;
    }
}
