// The rendering contract suite on the recording device.

#include "Support/DeviceContract.h"

#include "Support/RecordingDevice.h"

namespace {

using namespace Vl::Orrel::Rendering;

// Hands the shared contract suite its devices and reads back what a real device would show on
// screen. Every accessor downcasts with a reference dynamic_cast, so a device made elsewhere
// throws std::bad_cast rather than returning garbage.
class RecordingDeviceFactory : public Vl::TestSupport::DeviceContractFactory {
public:
    boost::intrusive_ptr<IDevice> Create() override { return Make(true); }
    // Same set-up as Create, except SetOcclusionQueries(false).
    boost::intrusive_ptr<IDevice> CreateWithoutQueries() override { return Make(false); }

    std::vector<Vl::TestSupport::DrawBatch> GetBatches(IDevice& device) override
    {
        return dynamic_cast<RecordingDevice&>(device).GetBatches();
    }

    std::uint32_t ReadPixel(IDevice& device, int x, int y) override
    {
        return dynamic_cast<RecordingDevice&>(device).GetBackBufferPixel(x, y);
    }

    int GetPresentCount(IDevice& device) override
    {
        return dynamic_cast<RecordingDevice&>(device).GetFlipCount();
    }

    // The recording device presents its back buffer in place.
    std::uint32_t ReadPresentedPixel(IDevice& device, int x, int y) override
    {
        return ReadPixel(device, x, y);
    }

    std::vector<std::array<float, 4>> GetEnabledClipPlanes(IDevice& device) override
    {
        std::vector<std::array<float, 4>> enabled;
        // Every stored plane becomes {normal.x, normal.y, normal.z, d}, so the result has one
        // entry per plane in the ClipPlanes state and is empty while that state is empty.
        for (const auto& plane : dynamic_cast<RecordingDevice&>(device)
                                     .GetStateAs<std::vector<Vl::Core::Math::Plane<float>>>(
                                         IDevice::State::ClipPlanes)) {
            enabled.push_back({plane.normal.x, plane.normal.y, plane.normal.z, plane.d});
        }
        return enabled;
    }

    boost::intrusive_ptr<IProgram> CompileTestProgram(IDevice& device, IProgram::Type type) override
    {
        std::vector<std::string> errors;
        // The source text equals the name scripted in Make, so the compiled program reports the
        // four scripted parameters; the type only picks the "CGVERTEX" or "CGFRAGMENT" profile
        // string.
        return device.Compile(std::string("contract test program"),
                              type == IProgram::Type::Vertex ? "CGVERTEX" : "CGFRAGMENT", errors);
    }

private:
    static boost::intrusive_ptr<IDevice> Make(bool queries)
    {
        boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
        // Small limits, so the suite's buffers at and past them stay small.
        DeviceCaps caps = RecordingDevice::DefaultCaps();
        caps.MaxVertexIndex = 1000;
        caps.MaxPrimitiveCount = 100;
        caps.MaxStreams = 8;
        device->SetCaps(caps);
        device->SetOcclusionQueries(queries);
        Vl::TestSupport::ProgramScript script;
        // Any program compiled from "contract test program" reports these four parameters.
        script.parameters = {{"Bones", ParameterType::Float4x4, 0, 60},
                             {"Diffuse", ParameterType::Texture, 1, 1},
                             {"Scale", ParameterType::Float, 2, 1},
                             {"Tint", ParameterType::Float4, 3, 1}};
        device->ScriptProgram("contract test program", script);
        SurfaceDesc backBuffer;
        backBuffer.width = 64;
        backBuffer.height = 48;
        backBuffer.depthBits = 24;
        backBuffer.stencilBits = 8;
        // Initialize runs after the caps, query flag and script are set. The 64 x 48 back buffer
        // limits ReadPixel to x in 0..63 and y in 0..47.
        device->Initialize(backBuffer, 60, nullptr, true);
        return device;
    }
};

// The suite's only parameter value is this object's address, so it must live as long as the test
// run.
RecordingDeviceFactory factory;

} // namespace

// Runs every DeviceContractTest once, with &factory; DeviceContractName names the instance.
INSTANTIATE_TEST_SUITE_P(RecordingDevice, DeviceContractTest, ::testing::Values(&factory),
                         Vl::TestSupport::DeviceContractName());
