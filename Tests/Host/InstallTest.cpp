#include "Host/HostRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vl::Tests::Host;
using Vl::Tests::ProgramRun;
using Vl::Tests::RunProgram;

// A folder of its own for one test run, removed afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& name) : mPath(Vl::Tests::TempPath(name))
    {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder() { std::filesystem::remove_all(mPath); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace

// The installed tree is all a user needs: the example plug-in under Examples/ configures with
// find_package(VlEngine), builds against the installed headers and libraries, and the installed
// vlhost (which finds the engine libraries in the installed library folder) loads and runs it.
TEST(InstallTest, OutOfTreePluginBuildsAgainstTheInstalledPackageAndRunsInTheInstalledHost)
{
    TempFolder work("install");
    const std::string prefix = work.Path() + "/prefix";
    const std::string build = work.Path() + "/build";

    ProgramRun install = RunProgram(VL_CMAKE_COMMAND, {"--install", VL_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.output;
    for (const char* file : {"/bin/vlhost", "/" VL_LIBRARY_FOLDER "/libVlOrrel.so",
                                    "/include/VlEngine/Core/Engine/Actor.h",
                                    "/include/VlEngine/Orrel/Dag/IGroup.h",
                                    "/" VL_LIBRARY_FOLDER "/cmake/VlEngine/VlEngineConfig.cmake"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix + file)) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(prefix + "/include/VlEngine/Host")) << "the host's own";

    ProgramRun configure = RunProgram(
        VL_CMAKE_COMMAND, {"-S", VL_SOURCE_DIR "/Examples/SpinnerPlugin", "-B", build,
                           "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release",
                           "-DCMAKE_CXX_COMPILER=" VL_CXX_COMPILER});
    ASSERT_EQ(configure.status, 0) << configure.output;
    ProgramRun compile = RunProgram(VL_CMAKE_COMMAND, {"--build", build});
    ASSERT_EQ(compile.status, 0) << compile.output;
    const std::string plugin = build + "/libSpinnerPlugin.so";
    ASSERT_TRUE(std::filesystem::exists(plugin)) << compile.output;

    const std::string vlhost = prefix + "/bin/vlhost";
    ProgramRun describe = RunProgram(vlhost, {"--describe", "Example::Spinner", "--plugin", plugin});
    ASSERT_EQ(describe.status, 0) << describe.output;
    EXPECT_TRUE(Contains(describe.output, "  library: libSpinnerPlugin.so")) << describe.output;
    EXPECT_TRUE(HasLine(describe.output, "    SetSpeed")) << describe.output;

    // The example's own scene, from its folder: a quarter turn a second for four seconds.
    ProgramRun spin = RunProgram(vlhost, {"spin.xml", "--plugin", plugin, "--frames", "8", "--dt",
                                          "0.5", "--verbose"},
                                 VL_SOURCE_DIR "/Examples/SpinnerPlugin");
    ASSERT_EQ(spin.status, 0) << spin.output;
    EXPECT_TRUE(HasLine(spin.output, "Spinner 'Motor' turns 'Turntable' at 90 degrees per second"))
        << spin.output;
    EXPECT_TRUE(HasLine(spin.output, "Spinner 'Motor': 'Turntable' made turn 1")) << spin.output;
    EXPECT_FALSE(Contains(spin.output, "made turn 2")) << spin.output;
    EXPECT_TRUE(Contains(spin.output, "Host: ran 8 frames")) << spin.output;
}
