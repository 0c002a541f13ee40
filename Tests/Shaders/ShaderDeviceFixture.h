#pragma once
// Shared set-up of the shader suites on the Direct3D 9 device of the plug-in (over the
// stand-ins): file programs made from Cg texts, an instance set with an identity
// view-projection, and a windowed device that is the current device during each test.

#include "OrrelD3d9/DeviceFixture.h"

#include "Compilers/CompileFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/IObject.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ProcessObjects.h"
#include "Orrel/Shader/Programs/FileProgram.h"
#include "Orrel/Shader/VariableSet.h"

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <string>
#include <vector>

class ShaderDeviceFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
        Vl::Orrel::Dag::SetCurrentDevice(device);
    }
    void TearDown() override
    {
        // As the owner of the device: the built-in resources go before it.
        Vl::Orrel::Dag::ReleaseProcessObjects();
        DeviceFixture::TearDown();
    }

    // Sets a property through the object's reflected type.
    template <class T>
    static void Set(T& object, const std::string& key, const boost::any& value)
    {
        object.GetType().SetProperty(
            boost::any(static_cast<Vl::Core::Reflection::IObject*>(&object)), key, value);
    }

    // A configured file program with the id, backend and Cg text.
    static boost::intrusive_ptr<Vl::Orrel::Shader::Programs::FileProgram>
    MakeProgram(const char* id, const char* backend, const char* code)
    {
        boost::intrusive_ptr<Vl::Orrel::Shader::Programs::FileProgram> program(
            new Vl::Orrel::Shader::Programs::FileProgram());
        program->SetId(id);
        Set(*program, "Backend", boost::any(std::string(backend)));
        Set(*program, "Code", boost::any(std::string(code)));
        auto chunk = Vl::Core::Data::Chunk::Create("FileProgram");
        program->Configure(chunk, false);
        return program;
    }

    // An instance set holding an identity WorldViewProjectionMatrix.
    static boost::shared_ptr<Vl::Orrel::Shader::VariableSet> IdentityInstance()
    {
        auto instance = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
        instance->Add(CompileTesting::MakeVariable(
            Vl::Orrel::Shader::WorldViewProjectionMatrixDesc(),
            std::vector<Vl::Core::Math::Matrix4x4<float>>{Vl::Core::Math::Matrix4x4<float>()}));
        return instance;
    }
};
