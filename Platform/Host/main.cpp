// vlhost: runs a configured scene. Loads the engine libraries found next to the program, creates
// and configures the actors of the scene document and updates them every frame until the
// application stops or the frame count is reached. Exit status: 0 done, 1 scene or run failure,
// 2 bad command line.

#include "Host/HostOptions.h"
#include "Host/LibraryLoader.h"
#include "Host/Scene.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Engine/Framework.h"
#include "Core/Gui/Application.h"
#include "Core/Gui/Window.h"
#include "Core/Io/Files.h"

#include <chrono>
#include <climits>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The folder of the running program, where the build puts the libraries.
std::string ProgramFolder(const char* argv0)
{
    std::vector<char> path(PATH_MAX + 1, '\0');
    ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
    std::string program = length > 0 ? std::string(path.data(), size_t(length)) : std::string(argv0);
    std::string folder = Vl::Core::Io::GetFilenamePath(program);
    return folder.empty() ? "." : folder;
}

int Run(const Vl::Host::HostOptions& options, const std::string& folder)
{
    using Clock = std::chrono::steady_clock;
    Vl::Host::LibraryLoader libraries;
    Vl::Host::Scene scene;
    int status = 0;
    try {
        libraries.LoadEngineLibraries(folder);
        for (const std::string& plugin : options.plugins) {
            libraries.Load(plugin);
        }
        Vl::Core::Engine::GetFramework().GetMainWindow().SetSize(options.width, options.height);
        Vl::Core::Gui::ResetApplicationStop();
        scene.Load(options.scene);
        VL_LOG(1, "Host: " + std::to_string(scene.GetActorCount()) + " actors configured from "
                      + options.scene);

        Clock::time_point last = Clock::now();
        int frame = 0;
        while ((options.frames < 0 || frame < options.frames)
               && !Vl::Core::Gui::IsApplicationStopped()) {
            Clock::time_point now = Clock::now();
            float dt = options.dt >= 0 ? options.dt
                                       : std::chrono::duration<float>(now - last).count();
            last = now;
            scene.Update(dt, frame);
            ++frame;
        }
        VL_LOG(1, "Host: ran " + std::to_string(frame) + " frames");
    } catch (const std::exception& e) {
        VL_LOG(2, e.what());
        status = 1;
    } catch (...) {
        VL_LOG(2, "Host: unknown failure");
        status = 1;
    }
    // The scene and the resources hold objects of the libraries: both go before the libraries.
    try {
        scene.Release();
        Vl::Core::Data::GetResourceManager().Clear();
    } catch (const std::exception& e) {
        VL_LOG(2, std::string("Host: failure while releasing the scene: ") + e.what());
        status = 1;
    }
    libraries.UnloadAll();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Vl::Host::HostOptions options;
    try {
        options = Vl::Host::HostOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Vl::Core::Debug::Exception& e) {
        VL_LOG(2, std::string(e.what()) + "\n" + Vl::Host::HostOptions::Usage());
        return 2;
    }
    return Run(options, ProgramFolder(argv[0]));
}
