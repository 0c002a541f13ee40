/*
 * Drives the overlay code against a RecordingDevice: SetUp scripts the screen programs,
 * initializes an 800 x 600 back buffer, begins a frame and configures "Device2d", which finds the
 * device by its identifier. It then wipes the record and the log, so each test sees only its own
 * calls and messages. Make sets properties through reflection before Configure, and the readers
 * filter recorded calls by method and by their first argument. TearDown resets the process-wide
 * quad state, so each test rebuilds the screen quad set on its first render.
 */
#pragma once
// An 800 x 600 recording device actor "Device" inside a frame, a 2D device actor "Device2d" bound
// to it, screen programs scripted with their parameters, and helpers to make overlay actors and
// read the recorded calls. The process-wide quad set and settings are reset after every test.

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/QuadSettings.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Shader/ITextureProvider.h"
#include "Support/ParameterValue.h"
#include "Support/RecordingDevice.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Drawing/PixelFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A texture provider actor handing out the texture a test gives it.
class TestTextureProvider : public Vl::Core::Engine::Actor,
                            public Vl::Orrel::Shader::ITextureProvider {
public:
    // Declares what the nested TestTextureProviderType and the static sTestTextureProviderType
    // defined below rely on.
    VL_TYPE_DECLARATION(TestTextureProvider)
    const Vl::Core::Reflection::IType& GetType() const override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> GetTexture() override { return texture; }
    // Public so MakeProvider can set it; GetTexture hands it out as it is, null until set.
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> texture;
};

class TestTextureProvider::TestTextureProviderType
    : public Vl::Core::Reflection::ClassType<TestTextureProvider, Vl::Core::Engine::Actor> {
public:
    // Adds ITextureProvider to the type's interfaces, beside the Actor base named in the template
    // arguments.
    TestTextureProviderType() { AddInterface<Vl::Orrel::Shader::ITextureProvider>(); }
};

// An inline variable, so every test file including this header shares one definition.
inline TestTextureProvider::TestTextureProviderType TestTextureProvider::sTestTextureProviderType;
inline const Vl::Core::Reflection::IType& TestTextureProvider::GetType() const
{
    return sTestTextureProviderType;
}

class GuiFixture : public ::testing::Test {
protected:
    using DeviceMethod = Vl::TestSupport::DeviceMethod;
    using IDevice = Vl::Orrel::Rendering::IDevice;
    using ParameterType = Vl::Orrel::Rendering::ParameterType;
    using Vector2 = Vl::Core::Math::Vector2<float>;
    using Vector4 = Vl::Core::Math::Vector4<float>;
    using Properties = std::vector<std::pair<std::string, boost::any>>;

    void SetUp() override
    {
        // Set before "Device2d" is made, because that actor looks the device up by this
        // identifier.
        mDevice->SetId("Device");
        // Scripted before any program is created, so the screen programs report their parameters
        // from the start.
        ScriptScreenPrograms(*mDevice);

        Vl::Orrel::Rendering::SurfaceDesc backBuffer;
        backBuffer.width = 800;
        backBuffer.height = 600;
        mDevice->Initialize(backBuffer, 60, nullptr, true);
        mDevice->Begin();

        mDevice2d = Make<Vl::Orrel::Gui::Device2d>("Device2d", {{"Device", Id("Device")}});
        // Drops the calls made by initialization and by configuring "Device2d", so counts start at
        // zero.
        mDevice->ClearCalls();
        // Empties the log so a test can expect no entries from its own setup.
        mLog.Clear();
    }

    void TearDown() override
    {
        // The screen quad resources and quad settings are process-wide; without this reset they
        // would carry over into the next test.
        Vl::Orrel::Gui::ReleaseScreenQuadResources();
        Vl::Orrel::Gui::CurrentQuadSettings() = Vl::Orrel::Gui::QuadSettings();
    }

    // The screen programs the device compiles get their parameters.
    static void ScriptScreenPrograms(RecordingDevice& device)
    {
        Vl::TestSupport::ProgramScript vertex;
        for (const char* name : {"screenPosition", "screenSize", "screenRotation", "screenColor"}) {
            vertex.parameters.push_back(Parameter(name, ParameterType::Float4));
        }
        // The vertex script's four Float4 parameters receive the values SentValues reads back,
        // such as "screenPosition" and "screenSize".
        device.ScriptProgram("screenPosition", vertex);
        Vl::TestSupport::ProgramScript textured;
        textured.parameters.push_back(Parameter("diffuseTexture", ParameterType::Texture));
        device.ScriptProgram("diffuseTexture", textured);
    }

    static Vl::Orrel::Rendering::ParameterDesc Parameter(const std::string& name, int type)
    {
        Vl::Orrel::Rendering::ParameterDesc desc;
        desc.name = name;
        desc.type = type;
        return desc;
    }

    static boost::any Id(const char* text) { return boost::any(Vl::Core::Engine::Identifier(text)); }

    // An actor of type T with the identifier and properties (set through its type), configured.
    template <class T>
    boost::intrusive_ptr<T> Make(const std::string& id, const Properties& properties)
    {
        // Owned by the returned pointer; the identifier is set first so properties that refer to
        // other actors can be resolved in Configure.
        boost::intrusive_ptr<T> actor(new T());
        actor->SetId(id);
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(actor.get()));
        for (const auto& property : properties) {
            // Properties are set in the order given, all before Configure reads them.
            actor->GetType().SetProperty(self, property.first, property.second);
        }
        // An empty chunk named after the actor, so Configure relies only on the properties set
        // above.
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create(id);
        actor->Configure(chunk, false);
        return actor;
    }

    // A width x height ARGB texture on the device, not left in the record.
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> MakeTexture(int width = 4, int height = 4)
    {
        Vl::Orrel::Rendering::SurfaceDesc desc;
        desc.type = Vl::Orrel::Rendering::SurfaceType::Texture;
        desc.width = width;
        desc.height = height;
        desc.format = Vl::Core::Drawing::PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                                     Vl::Core::Drawing::PixelFormat::IntegerFlag);
        auto texture = mDevice->CreateTexture(desc, 1, false);
        // Clears every recorded call, not just the texture creation, so textures must be made
        // before the calls a test checks.
        mDevice->ClearCalls();
        return texture;
    }

    boost::intrusive_ptr<TestTextureProvider>
    MakeProvider(const std::string& id, const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture)
    {
        // Gets only an identifier and its texture; it is never configured.
        boost::intrusive_ptr<TestTextureProvider> provider(new TestTextureProvider());
        provider->SetId(id);
        provider->texture = texture;
        return provider;
    }

    // The values sent to one program parameter, in order.
    std::vector<Vl::TestSupport::ParameterValue> SentValues(const std::string& name) const
    {
        std::vector<Vl::TestSupport::ParameterValue> values;
        // Values from all programs are gathered in call order, so in the heart test the nth
        // "diffuseTexture" value belongs to the nth quad.
        for (const auto& call : mDevice->GetCalls(DeviceMethod::ProgramSetParameterByName)) {
            if (call.Arg<std::string>(0) == name) {
                values.push_back(call.Arg<Vl::TestSupport::ParameterValue>(1));
            }
        }
        return values;
    }

    // The values one bool state was set to, in order.
    std::vector<bool> BoolStates(IDevice::State state) const
    {
        std::vector<bool> values;
        // The first argument picks the state and the second is its new value.
        for (const auto& call : mDevice->GetCalls(DeviceMethod::SetState)) {
            if (call.Arg<IDevice::State>(0) == state) {
                values.push_back(call.Arg<bool>(1));
            }
        }
        return values;
    }

    // Declared first, so it is built before the device and actors and outlives them.
    Vl::Core::Debug::LogCapture mLog;
    // Owns the device; mDevice and mDeviceRef depend on it being declared, and so initialized,
    // before them.
    boost::intrusive_ptr<RecordingDevice> mDeviceImpl{new RecordingDevice()};
    // A raw view of the owned device for its recording and scripting calls.
    RecordingDevice* mDevice = mDeviceImpl.get();
    boost::intrusive_ptr<IDevice> mDeviceRef{mDeviceImpl};
    boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> mDevice2d;
};
