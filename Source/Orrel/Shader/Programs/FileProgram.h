#pragma once
// An actor that owns one hardware program, compiled once at configuration from the first of
// its "Uri" program files that compiles, or else from the text of its "Code" key, for the back
// end named by "Backend". Every update feeds the program its "DeltaTime" and "Time".

#include "Orrel/Shader/IProgramProvider.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Vl::Orrel::Shader::Programs {

class FileProgram : public Vl::Core::Engine::Actor, public Vl::Orrel::Shader::IProgramProvider {
    VL_TYPE_DECLARATION(FileProgram)
public:
    FileProgram() = default;
    FileProgram(const FileProgram&) = delete;
    FileProgram& operator=(const FileProgram&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Compiles the program on the current device, on the first configuration only (reload true
    // changes nothing). Candidates in order: each "Uri" child's file (the value "Null" is passed
    // over; a file that does not exist is logged and passed over), then the "Code" text. The
    // first that compiles is kept. None compiles: logs "No compatible shader program found in
    // FileProgram Actor: " with the identifier and keeps no program. Backend "Null" compiles
    // nothing and logs nothing. Throws, naming the actor, when there is something to compile
    // but no device is current yet.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // Adds seconds to Time, then (with a program) sets "DeltaTime" to seconds and "Time" to the
    // total; a program without those parameters ignores them.
    void Update(float seconds) override;

    // The program, or null before configuration or after every candidate failed.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> GetProgram() override;

    const std::string& GetCode() const { return mCode; }
    void SetCode(const std::string& code) { mCode = code; }
    const std::string& GetBackend() const { return mBackend; }
    void SetBackend(const std::string& backend) { mBackend = backend; }
    // Seconds accumulated by Update.
    float GetTime() const { return mTime; }

private:
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> mProgram;
    std::string mCode = "Null";
    std::string mBackend = "Null";
    float mTime = 0.0f;
};

// Properties "Code" and "Backend" (std::string values); interface IProgramProvider.
class FileProgram::FileProgramType
    : public Vl::Core::Reflection::ClassType<FileProgram, Vl::Core::Engine::Actor> {
public:
    FileProgramType()
    {
        AddProperty("Code", &FileProgram::mCode);
        AddProperty("Backend", &FileProgram::mBackend);
        AddInterface<Vl::Orrel::Shader::IProgramProvider>();
    }
};

} // namespace Vl::Orrel::Shader::Programs
