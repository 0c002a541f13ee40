#include "Orrel/Shader/Programs/FileProgram.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/RequireCurrentDevice.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
#include "Core/Io/Files.h"
#include "Core/Io/Url.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Programs {

namespace {

// The engine's fixed report of a file program without a program names this source and line.
const char* const ReportFile = "Orrel\\Shader\\Programs\\FileProgram";
constexpr int ReportLine = 141;

} // namespace

FileProgram::FileProgramType FileProgram::sFileProgramType;

const Vl::Core::Reflection::IType& FileProgram::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sFileProgramType;
}

void FileProgram::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload || mBackend == "Null") {
        return;
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device =
        Vl::Orrel::Shader::Shaders::RequireCurrentDevice("File program", GetId());

    // What became of each named file, for the error line when nothing compiles.
    std::string tried;
    if (chunk) {
        for (const Vl::Core::Data::ChunkPtr& uri : chunk->GetChildren("Uri")) {
            const Vl::Core::Io::Url url(uri->GetValue());
            if (url.IsNull()) {
                continue;
            }
            // A missing file is one more candidate that does not compile: the next one may.
            if (!Vl::Core::Io::FileExists(url.GetText())) {
                VL_LOG(1, "Warning: file program \"" + GetId().GetText() + "\": program file \"" +
                              url.GetText() + "\" not found; trying the next source.");
                tried += " \"" + url.GetText() + "\" (not found);";
                continue;
            }
            mProgram = CompileProgram(Vl::Core::Io::ReadTextFile(url), mBackend, device);
            if (mProgram) {
                break;
            }
            // The compiler's own lines do not say which file they were about.
            tried += " \"" + url.GetText() + "\" (does not compile);";
            VL_LOG(1, "Warning: file program \"" + GetId().GetText() + "\": program file \"" +
                          url.GetText() + "\" does not compile for \"" + mBackend +
                          "\"; trying the next source.");
        }
    }
    if (!mProgram) {
        mProgram = CompileProgram(mCode, mBackend, device);
    }
    if (!mProgram) {
        // The line below shows only in verbose output; a failed program is an error that stops
        // every shader using it, so say which program, back end and files it was.
        if (tried.empty()) {
            tried = " none;";
        }
        tried.pop_back();
        VL_LOG(2, "Error: file program '" + GetId().GetText() + "' (Backend \"" + mBackend +
                      "\"): no program was built from its files:" + tried +
                      "; nor from its Code text.");
        Vl::Core::Debug::LogSend(
            1, __PRETTY_FUNCTION__, ReportFile, ReportLine,
            "No compatible shader program found in FileProgram Actor: " + GetId().GetText() +
                "This can be due to errors in the specified/provided shader program source code, "
                "or incompatible(old) hardware.");
    }
}

void FileProgram::Update(float seconds)
{
    mTime += seconds;
    if (!mProgram) {
        return;
    }
    // One float each: a program that declares either as anything else is warned about and
    // skipped, never read past nor handed a value of another type.
    float delta = seconds;
    const std::string owner = GetId().GetText();
    SetEngineValue(*mProgram, owner, "DeltaTime", &delta, 1);
    SetEngineValue(*mProgram, owner, "Time", &mTime, 1);
}

boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> FileProgram::GetProgram()
{
    return mProgram;
}

} // namespace Vl::Orrel::Shader::Programs
