/*
 * Tests DrawBox against a recording device that logs every device call, its arguments and each
 * draw with the states it was made under. The fixture scripts a program that declares "color" and
 * "WVPMatrix" parameters, begins the device and clears the log, so each test sees only its own
 * calls. The tests check the call order of line and solid boxes, the matrix built from the box and
 * view, culling around solid draws, and resources that are built once and then used from any
 * device until ReleaseBuiltInResources. They also check that programs which fail to compile draw
 * nothing and are not compiled again.
 */
#include "Orrel/Shader/BoxDrawing.h"

#include "Programs/ProgramsFixture.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Support/ParameterValue.h"

#include <stdexcept>

using namespace Vl::Orrel::Shader;
using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::TestSupport::ParameterValue;

class BoxDrawingTest : public ProgramsFixture {
protected:
    // The order matters: scripting comes before Begin so the programs are ready when compiled, and
    // ClearCalls comes last so the setup's own calls never show in a test's log.
    void SetUp() override
    {
        ProgramsFixture::SetUp();
        ScriptBoxPrograms(*mDevice);
        mDevice->Begin();
        mDevice->ClearCalls();
    }

    // Static so a test can give a second RecordingDevice the same program parameters as the
    // fixture's device.
    static void ScriptBoxPrograms(RecordingDevice& device)
    {
        Vl::TestSupport::ProgramScript vertex;
        vertex.parameters = {Parameter("color", ParameterType::Float4),
                             Parameter("WVPMatrix", ParameterType::Float4x4)};
        device.ScriptProgram("WVPMatrix", vertex);
    }

    // The names of the recorded calls, in order, leaving out the getters.
    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        for (const auto& call : mDevice->GetCalls()) {
            std::string name = Vl::TestSupport::GetMethodName(call.method);
            if (name == "ProgramGetParameters" || name == "GetCaps") {
                continue;
            }
            // Argument 1 of SetState is read as the cull mode, and any mode other than None is
            // labelled ":CounterClockwise", so a Clockwise set would show under that label too.
            if (call.method == DeviceMethod::SetState) {
                const auto mode = call.Arg<IDevice::CullMode>(1);
                name += mode == IDevice::CullMode::None ? ":None" : ":CounterClockwise";
            }
            names.push_back(name);
        }
        return names;
    }

    // Returns the value from the first ProgramSetParameterByName call for the parameter; throwing
    // when none exists makes a missing set fail the test rather than compare a default value.
    ParameterValue SetValue(const std::string& parameter) const
    {
        for (const auto& call : mDevice->GetCalls(DeviceMethod::ProgramSetParameterByName)) {
            if (call.Arg<std::string>(0) == parameter) {
                return call.Arg<ParameterValue>(1);
            }
        }
        throw std::runtime_error("parameter not set: " + parameter);
    }
};

TEST_F(BoxDrawingTest, LineBoxDrawsTwelveEdgesWithTheBoxMatrixAndColour)
{
    Matrix4x4<float> view;
    view.SetTranslation(0, 0, 5);
    const Vector4<float> colour(1, 0, 0, 0.5f);
    // This first draw builds the box resources, and clearing the log afterwards leaves only the
    // calls that a draw with ready resources makes.
    DrawBox(Box<float>(0, 0, 0, 2, 1, 1), Matrix4x4<float>(), colour, mDeviceRef, false);
    mDevice->ClearCalls();

    DrawBox(Box<float>(-1, -2, -3, 1, 2, 3), view, colour, mDeviceRef, false);

    const std::vector<std::string> expected = {
        "ProgramSetParameterByName", "ProgramSetParameterByName", "VertexBufferActivate",
        "PrimitiveBufferActivate",   "ResourceGetCount",          "ProgramBegin",
        "ProgramBegin",              "Draw",                      "ProgramEnd",
        "ProgramEnd"};
    EXPECT_EQ(CallNames(), expected);
    // The draw list survives ClearCalls, so it holds both draws; the second is the one under test.
    ASSERT_EQ(mDevice->GetDraws().size(), 2u);
    const auto& draw = mDevice->GetDraws().back();
    EXPECT_EQ(draw.type, IPrimitiveBuffer::Type::LineList);
    EXPECT_EQ(draw.count, 12);
    EXPECT_EQ(SetValue("color").GetVector(), colour);

    // The unit box is scaled by the box size and moved to its min corner, then combined with the
    // view. For (-1,-2,-3)-(1,2,3) the sizes 2, 4 and 6 go on the diagonal, the corner gives the
    // translation (-1,-2,-3), and the view's z translation of 5 turns -3 into 2.
    Matrix4x4<float> expectedMatrix;
    expectedMatrix.m[0] = 2;
    expectedMatrix.m[5] = 4;
    expectedMatrix.m[10] = 6;
    expectedMatrix.m[12] = -1;
    expectedMatrix.m[13] = -2;
    expectedMatrix.m[14] = -3 + 5;
    EXPECT_EQ(SetValue("WVPMatrix").GetMatrix(), expectedMatrix);
}

TEST_F(BoxDrawingTest, FirstCallBuildsTheResourcesOnce)
{
    DrawBox(Box<float>(0, 0, 0, 2, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, false);

    // The first call compiles two programs and creates two primitive buffers.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CompileProgram), 2u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CreatePrimitiveBuffer), 2u);
    // The box (0,0,0)-(2,1,1) has width 2 at the origin, so only m[0] differs from identity.
    Matrix4x4<float> stretched;
    stretched.m[0] = 2;
    EXPECT_EQ(SetValue("WVPMatrix").GetMatrix(), stretched);

    mDevice->ClearCalls();
    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, true);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CompileProgram), 0u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::CreateVertexBuffer), 0u);
    // A solid box after a line box compiles nothing and creates no vertex buffer: both kinds share
    // the resources built by the first call.
    EXPECT_TRUE(HasBoxResources());
}

TEST_F(BoxDrawingTest, SolidBoxDrawsWithoutCullingAndRestoresTheDefault)
{
    // Clockwise is preset so a line draw that touched culling would show up here.
    boost::any clockwise(IDevice::CullMode::Clockwise);
    mDevice->SetState(IDevice::State::CullMode, clockwise);
    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, false);
    EXPECT_EQ(mDevice->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::Clockwise); // lines leave culling alone
    mDevice->ClearCalls();

    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, true);

    const std::vector<std::string> expected = {
        "ProgramSetParameterByName", "ProgramSetParameterByName", "SetState:None",
        "VertexBufferActivate",      "PrimitiveBufferActivate",   "ResourceGetCount",
        "ProgramBegin",              "ProgramBegin",              "Draw",
        "ProgramEnd",                "ProgramEnd",                "SetState:CounterClockwise"};
    EXPECT_EQ(CallNames(), expected);
    // The draw records the states in force when it ran: culling was None during the solid draw.
    // Afterwards the mode is CounterClockwise, not the Clockwise found before, so the draw
    // restores a fixed default rather than the earlier state.
    const auto& draw = mDevice->GetDraws().back();
    EXPECT_EQ(draw.type, IPrimitiveBuffer::Type::TriangleList);
    EXPECT_EQ(draw.count, 12);
    EXPECT_EQ(boost::any_cast<IDevice::CullMode>(
                  draw.states.at(static_cast<std::size_t>(IDevice::State::CullMode))),
              IDevice::CullMode::None);
    EXPECT_EQ(mDevice->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
}

TEST_F(BoxDrawingTest, LaterCallsOnAnotherDeviceUseTheFirstDevicesResources)
{
    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, false);
    boost::intrusive_ptr<RecordingDevice> second(new RecordingDevice());
    ScriptBoxPrograms(*second);
    boost::intrusive_ptr<IDevice> secondRef(second);
    mDevice->ClearCalls();

    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            secondRef, false);

    // The resources are not per device: the second device compiles and creates nothing, and the
    // parameters are still set on the first device, which holds the programs.
    EXPECT_EQ(second->CountCalls(DeviceMethod::CompileProgram), 0u);
    EXPECT_EQ(second->CountCalls(DeviceMethod::CreateVertexBuffer), 0u);
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::ProgramSetParameterByName), 2u);
}

// The resources belong to the device they were built on: its owner releases them before the
// device goes, and the next box is built on whatever device draws it.
TEST_F(BoxDrawingTest, ReleasedResourcesAreRebuiltOnTheNextDevice)
{
    // Live resources are counted before the draw so the release can be checked against this
    // baseline.
    const int before = mDevice->GetLiveResources();
    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            mDeviceRef, true);
    EXPECT_GT(mDevice->GetLiveResources(), before);

    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    mDevice->ClearCalls(); // recorded arguments hold references too

    EXPECT_FALSE(HasBoxResources());
    EXPECT_EQ(mDevice->GetLiveResources(), before);

    boost::intrusive_ptr<RecordingDevice> second(new RecordingDevice());
    ScriptBoxPrograms(*second);
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = backBuffer.height = 8;
    second->Initialize(backBuffer, 60, nullptr, true);
    second->Begin();
    boost::intrusive_ptr<IDevice> secondRef(second);
    DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(), Vector4<float>(1, 1, 1, 1),
            secondRef, false);
    second->End();

    // After the release the next box is built on the device that draws it, here the second one,
    // which compiles two programs of its own.
    EXPECT_EQ(second->CountCalls(DeviceMethod::CompileProgram), 2u);
    ASSERT_EQ(second->GetDraws().size(), 1u);
    EXPECT_EQ(second->GetDraws()[0].count, 12);
    // Releasing again and clearing the log drops every reference into the second device, so none
    // of its resources stay alive.
    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    second->ClearCalls();
    EXPECT_EQ(second->GetLiveResources(), 0);
}

TEST_F(BoxDrawingTest, ProgramsThatDoNotCompileDrawNothing)
{
    Vl::TestSupport::ProgramScript broken;
    broken.errors = {"no box for you"};
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    // Every compile on this device reports an error.
    device->ScriptProgram("", broken);
    boost::intrusive_ptr<IDevice> deviceRef(device);

    // Two solid draws: neither throws, and the second does not retry the compile that failed in
    // the first.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NO_THROW(DrawBox(Box<float>(0, 0, 0, 1, 1, 1), Matrix4x4<float>(),
                                Vector4<float>(1, 1, 1, 1), deviceRef, true));
    }
    EXPECT_EQ(device->CountCalls(DeviceMethod::CompileProgram), 2u); // not tried again
    EXPECT_EQ(device->CountCalls(DeviceMethod::Draw), 0u);
}
