#include "Host/HostRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Vl::Tests::Host;

// The committed reference of actor types is what the script makes from the built libraries, so
// a change to a type's properties or messages fails here until the reference is made again.
TEST(SceneReferenceTest, CommittedReferenceMatchesWhatTheLibrariesRegister)
{
    const std::string committed = VL_SOURCE_DIR "/docs/scene-reference.md";
    const std::string made = Vl::Tests::TempPath("scene-reference.md");
    Vl::Tests::ProgramRun run =
        Vl::Tests::RunProgram(VL_SOURCE_DIR "/scripts/scene-reference", {VL_HOST_PROGRAM, made});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::vector<std::string> expected = Lines(ReadFile(committed));
    const std::vector<std::string> actual = Lines(ReadFile(made));
    std::remove(made.c_str());
    ASSERT_GT(actual.size(), 100u) << "the script wrote too little";
    size_t line = 0;
    while (line < expected.size() && line < actual.size() && expected[line] == actual[line]) {
        ++line;
    }
    EXPECT_TRUE(line == expected.size() && line == actual.size())
        << "docs/scene-reference.md is out of date from line " << line + 1 << ":\n  committed: "
        << (line < expected.size() ? expected[line] : "(end of file)")
        << "\n  libraries: " << (line < actual.size() ? actual[line] : "(end of file)")
        << "\nMake it again with: scripts/scene-reference " << VL_HOST_PROGRAM;
}
