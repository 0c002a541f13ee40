#pragma once
// A universe on the recording device (so that the device is current), with the log captured,
// and helpers that create file programs and default shaders as a configuration document would.

#include "Support/SetProperties.h"

#include "Compilers/CompileFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Engine/Identifier.h"
#include "Core/Io/Files.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Orrel/Shader/Programs/FileProgram.h"
#include "Orrel/Shader/Shaders/DefaultShader.h"
#include "Support/EngineState.h"
#include "Support/RecordingDevice.h"
#include "Support/RecordingProgram.h"

#include "Support/TempFiles.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ShadersTest {

using Vl::Core::Engine::Identifier;
using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::VertexElement;
using Vl::Orrel::Shader::Programs::FileProgram;
using Vl::Orrel::Shader::Shaders::DefaultShader;
using Vl::TestSupport::DeviceMethod;
using Vl::TestSupport::ProgramScript;
using Properties = Vl::Tests::Properties;
using Vl::Tests::SetProperties;

inline VertexElement Element(int type, int usage, int usageIndex = 0)
{
    VertexElement element;
    element.type = type;
    element.usage = usage;
    element.usageIndex = usageIndex;
    return element;
}

struct ShadersFixture : ::testing::Test {
    // First member: the engine's process-wide state is reset before and after everything else.
    Vl::TestSupport::EngineStateGuard engineState;
    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<RecordingDevice> device{new RecordingDevice()};
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> deviceRef{device};
    boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> universe;

    ShadersFixture() { device->SetId("Device"); }

    // A universe named `id` bound to the recording device, which becomes the current device.
    boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> MakeUniverse(const char* id = "Universe")
    {
        boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> made(
            new Vl::Orrel::Dag::Universes::Universe());
        made->SetId(id);
        SetProperties(*made, {{"Device", boost::any(Identifier("Device"))},
                              {"Device2d", boost::any(Identifier("Null"))}});
        auto chunk = Vl::Core::Data::Chunk::Create("Universe");
        made->Configure(chunk, false);
        if (!universe) {
            universe = made;
        }
        return made;
    }

    // A path in the temporary folder private to the running test (tests run in parallel).
    static std::string TempPath(const std::string& name)
    {
        return Vl::Tests::TempPath("Shaders_" + name);
    }

    // Writes a program file at TempPath(name) and answers its path.
    static std::string WriteProgramFile(const std::string& name, const std::string& text)
    {
        const std::string path = TempPath(name);
        Vl::Core::Io::WriteTextFile(path, text);
        return path;
    }

    // A configured file program: "Uri" children with the given values, then the properties.
    static boost::intrusive_ptr<FileProgram> MakeFileProgram(const char* id, const std::string& backend,
                                                             const std::string& code,
                                                             const std::vector<std::string>& uris = {})
    {
        boost::intrusive_ptr<FileProgram> program(new FileProgram());
        program->SetId(id);
        SetProperties(*program, {{"Backend", boost::any(backend)}, {"Code", boost::any(code)}});
        auto chunk = Vl::Core::Data::Chunk::Create("FileProgram");
        for (const std::string& uri : uris) {
            chunk->Add(Vl::Core::Data::Chunk::Create("Uri", uri));
        }
        program->Configure(chunk, false);
        return program;
    }

    // A configured default shader naming its program actors and universe by identifier, from
    // the chunk given ("Param" children) or an empty one.
    static boost::intrusive_ptr<DefaultShader> MakeShader(const char* id, const char* fragment,
                                                          const char* vertex,
                                                          const char* universeId = "Universe",
                                                          boost::shared_ptr<Vl::Core::Data::Chunk> chunk = {})
    {
        boost::intrusive_ptr<DefaultShader> shader(new DefaultShader());
        shader->SetId(id);
        SetProperties(*shader, {{"FragmentProgram", boost::any(Identifier(fragment))},
                                {"VertexProgram", boost::any(Identifier(vertex))},
                                {"Universe", boost::any(Identifier(universeId))}});
        if (!chunk) {
            chunk = Vl::Core::Data::Chunk::Create("DefaultShader");
        }
        shader->Configure(chunk, false);
        return shader;
    }

    // Scripts the recording device: sources containing `marker` compile to a program with
    // these inputs (a vertex program), parameters and pass count.
    void Script(const std::string& marker, std::vector<VertexElement> elements = {},
                int passCount = 1, std::vector<Vl::Orrel::Rendering::ParameterDesc> parameters = {})
    {
        ProgramScript script;
        script.elements = std::move(elements);
        script.passCount = passCount;
        script.parameters = std::move(parameters);
        device->ScriptProgram(marker, script);
    }

    // Sources containing `marker` fail to compile with this message.
    void ScriptFailure(const std::string& marker, const std::string& error)
    {
        ProgramScript script;
        script.errors = {error};
        device->ScriptProgram(marker, script);
    }

    // The recorded draws as "first,count".
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const auto& call : device->GetCalls(DeviceMethod::Draw)) {
            draws.push_back(std::to_string(call.Arg<int>(0)) + "," + std::to_string(call.Arg<int>(1)));
        }
        return draws;
    }

    static const Vl::TestSupport::RecordingProgram* Recording(
        const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program)
    {
        return dynamic_cast<const Vl::TestSupport::RecordingProgram*>(program.get());
    }
};

} // namespace ShadersTest
