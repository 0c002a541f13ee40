// vlhost: runs a configured scene. Loads the engine libraries found next to the program (or in
// the installed library folder), creates and configures the actors of the scene document and
// updates them every frame until the application stops or the frame count is reached; saves
// presented frames when asked and ends with a summary line (frames, seconds, frames per second).
// With --list-types or --describe it answers from the loaded libraries' reflection instead.
// Exit status: 0 done, 1 scene, run or type failure, 2 bad command line.

#include "Host/FrameCapture.h"
#include "Host/HostOptions.h"
#include "Host/HostOutput.h"
#include "Host/LibraryLoader.h"
#include "Host/Scene.h"
#include "Host/TypeReference.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Engine/Framework.h"
#include "Core/Gui/Application.h"
#include "Core/Gui/Window.h"
#include "Core/Io/Files.h"
#include "D3d9/Raster/TileScheduler.h"
#include "Win32/WindowRegistry.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The signal (SIGINT, SIGTERM) that asked the run to stop, 0 for none. The run then ends after
// the frame under way, as when an actor stops the application, so that every actor is released
// and cleans up after itself (a page capture's browser and its profile folder among them).
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal)
{
    if (gStopSignal == 0) {
        gStopSignal = signal;
        return;
    }
    // A second one while the run ends is noted and the end goes on: it takes a moment and
    // removes what the run made (a browser's profile folder). A third ends the program at once.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGINT, &fallback, nullptr);
    sigaction(SIGTERM, &fallback, nullptr);
}

// Ctrl-C and a polite kill stop the run; a second one is noted, a third ends it at once.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The folder of the running program, where the build puts the libraries.
std::string ProgramFolder(const char* argv0)
{
    std::vector<char> path(PATH_MAX + 1, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
    std::string program = length > 0 ? std::string(path.data(), size_t(length)) : std::string(argv0);
    std::string folder = Vl::Core::Io::GetFilenamePath(program);
    return folder.empty() ? "." : folder;
}

// Where the engine libraries are: next to the program in a build, in the library folder of an
// installed tree (VL_HOST_LIBRARY_FOLDER, relative to the program's folder).
std::string EngineFolder(const std::string& programFolder)
{
    const std::string probe = Vl::Host::LibraryLoader::GetEngineLibraries().front();
    if (Vl::Core::Io::FileExists(programFolder + "/" + probe)) {
        return programFolder;
    }
    std::string installed = programFolder + "/" VL_HOST_LIBRARY_FOLDER;
    return Vl::Core::Io::FileExists(installed + "/" + probe) ? installed : programFolder;
}

// The engine libraries from folder, then the plug-ins the command line names, in its order.
void LoadLibraries(Vl::Host::LibraryLoader& libraries, const Vl::Host::HostOptions& options,
                   const std::string& folder)
{
    libraries.LoadEngineLibraries(folder);
    for (const std::string& plugin : options.plugins) {
        libraries.Load(plugin);
    }
}

// Logs a failure; an engine exception keeps the place it was thrown at, for the log file.
void LogFailure(const std::exception& e)
{
    if (auto* exception = dynamic_cast<const Vl::Core::Debug::Exception*>(&e)) {
        Vl::Core::Debug::LogSend(2, exception->GetFunction(), exception->GetFile(),
                                 exception->GetLine(), exception->GetMessage());
    } else {
        VL_LOG(2, e.what());
    }
}

// Runs the work and answers 0, or logs what it threw and answers 1.
template <class Work>
int Guarded(Work&& work)
{
    try {
        work();
        return 0;
    } catch (const std::exception& e) {
        LogFailure(e);
    } catch (...) {
        VL_LOG(2, "Host: unknown failure");
    }
    return 1;
}

// --list-types and --describe: the answer goes to standard output.
int AnswerTypeQuestion(const Vl::Host::HostOptions& options, const std::string& folder)
{
    Vl::Host::LibraryLoader libraries;
    const int status = Guarded([&] {
        LoadLibraries(libraries, options, folder);
        std::string answer;
        if (options.listTypes) {
            answer = Vl::Host::TypeReference::FormatList(Vl::Host::TypeReference::GetActorTypes());
        }
        for (const std::string& type : options.describe) {
            answer += (answer.empty() ? "" : "\n")
                      + Vl::Host::TypeReference::Format(Vl::Host::TypeReference::Describe(type));
        }
        std::fputs(answer.c_str(), stdout);
        std::fflush(stdout);
    });
    Vl::Core::Data::GetResourceManager().Clear();
    libraries.UnloadAll();
    return status;
}

// The main window's native handle, as the devices receive it.
HWND MainWindowHandle()
{
    return static_cast<HWND>(Vl::Core::Engine::GetFramework().GetMainWindow().GetHandle().hwnd);
}

// "Host: ran N frames in S seconds (F frames per second)".
std::string Summary(int frames, double seconds)
{
    char text[160];
    std::snprintf(text, sizeof text, "Host: ran %d frames in %.3f seconds (%.1f frames per second)",
                  frames, seconds, seconds > 0 ? frames / seconds : 0.0);
    return text;
}

int Run(const Vl::Host::HostOptions& options, const std::string& folder, Vl::Host::HostOutput& output)
{
    using Clock = std::chrono::steady_clock;
    Vl::Host::LibraryLoader libraries;
    Vl::Host::Scene scene;
    int status = Guarded([&] {
        LoadLibraries(libraries, options, folder);
        if (options.threads >= 0) {
            D3d9::Raster::TileScheduler::SetThreads(options.threads);
        }
        // The devices ask the window shim for the client size of the window they are given.
        Vl::Core::Engine::GetFramework().GetMainWindow().SetSize(options.width, options.height);
        Win32::WindowRegistry::Register(MainWindowHandle(), options.width, options.height);
        Vl::Core::Gui::ResetApplicationStop();
        Vl::Host::FrameCapture capture(options.framesFolder);
        scene.Load(options.scene, [] { return gStopSignal != 0; });
        VL_LOG(1, "Host: " + std::to_string(scene.GetActorCount()) + " actors configured from "
                      + options.scene);

        const Clock::time_point start = Clock::now();
        Clock::time_point last = start;
        int frame = 0;
        while ((options.frames < 0 || frame < options.frames)
               && !Vl::Core::Gui::IsApplicationStopped() && gStopSignal == 0) {
            Clock::time_point now = Clock::now();
            float dt = options.dt >= 0 ? options.dt
                                       : std::chrono::duration<float>(now - last).count();
            last = now;
            scene.Update(dt, frame);
            capture.AfterFrame(frame);
            ++frame;
        }
        VL_HOST_SAY(output, Summary(frame, std::chrono::duration<double>(Clock::now() - start).count()));
        if (!options.screenshot.empty()) {
            capture.SaveLast(options.screenshot);
            VL_HOST_SAY(output, "Host: wrote the last frame to " + options.screenshot);
        }
    });
    // The scene and the resources hold objects of the libraries: both go before the libraries.
    try {
        scene.Release();
        Vl::Core::Data::GetResourceManager().Clear();
    } catch (const std::exception& e) {
        VL_LOG(2, std::string("Host: failure while releasing the scene: ") + e.what());
        status = 1;
    }
    libraries.UnloadAll();
    Win32::WindowRegistry::Destroy(MainWindowHandle());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Vl::Host::HostOptions options;
    try {
        options = Vl::Host::HostOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Vl::Core::Debug::Exception& e) {
        Vl::Host::HostOutput output(false, "");
        VL_LOG(2, std::string(e.what()) + "\n" + Vl::Host::HostOptions::Usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s\n\n%s", Vl::Host::HostOptions::Usage(), Vl::Host::HostOptions::Help());
        return 0;
    }
    std::unique_ptr<Vl::Host::HostOutput> output;
    try {
        output = std::make_unique<Vl::Host::HostOutput>(options.verbose, options.logFile);
    } catch (const Vl::Core::Debug::Exception& e) {
        Vl::Host::HostOutput console(false, "");
        VL_LOG(2, e.what());
        return 2;
    }
    const std::string folder = EngineFolder(ProgramFolder(argv[0]));
    if (options.listTypes || !options.describe.empty()) {
        return AnswerTypeQuestion(options, folder);
    }
    CatchStopSignals();
    const int status = Run(options, folder, *output);
    if (gStopSignal != 0) {
        // Everything is released: the program now ends as the signal asked, so that whoever
        // sent it sees so.
        VL_LOG(2, std::string("Host: stopped by signal ") + std::to_string(gStopSignal));
        output.reset();
        std::signal(gStopSignal, SIG_DFL);
        std::raise(gStopSignal);
    }
    return status;
}
