// The switch between the device's instruction paths: the names VL_DEVICE_PATH takes, a path the
// processor cannot run narrowed to one it can, and the environment's choice in use.

#include "InstructionPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using RenderTest::InstructionPath;
using Path = InstructionPath::Path;

TEST(InstructionPathTest, NamesInAnyLetterCaseAndNothingElse)
{
    struct Case {
        const char* name;
        bool known;
        Path path;
    };
    const Case cases[] = {{"portable", true, Path::Portable}, {"AVX2", true, Path::Avx2},
                          {"Avx512", true, Path::Avx512},     {"", false, Path::Portable},
                          {"avx", false, Path::Portable},     {"avx512 ", false, Path::Portable},
                          {"sse2", false, Path::Portable}};
    for (const Case& c : cases) {
        Path path = Path::Portable;
        EXPECT_EQ(c.known, InstructionPath::Parse(c.name, path)) << "'" << c.name << "'";
        if (c.known) {
            EXPECT_EQ(c.path, path) << c.name;
        }
    }
    for (Path path : {Path::Portable, Path::Avx2, Path::Avx512}) {
        Path back = Path::Portable;
        EXPECT_TRUE(InstructionPath::Parse(InstructionPath::Name(path), back));
        EXPECT_EQ(path, back);
    }
}

TEST(InstructionPathTest, APathTheProcessorLacksRunsTheWidestItHas)
{
    RenderTest::PathGuard guard;
    for (Path path : {Path::Portable, Path::Avx2, Path::Avx512}) {
        const Path used = InstructionPath::Use(path);
        EXPECT_EQ(path <= InstructionPath::Widest() ? path : InstructionPath::Widest(), used);
        EXPECT_EQ(used, InstructionPath::Current());
    }
}

// What CI's portable run relies on: the variable's path is the one drawing.
TEST(InstructionPathTest, TheEnvironmentChoosesThePath)
{
    const char* value = std::getenv(InstructionPath::Variable);
    Path wanted = InstructionPath::Widest();
    if (value != nullptr && *value != '\0' && InstructionPath::Parse(value, wanted) &&
        wanted > InstructionPath::Widest())
        wanted = InstructionPath::Widest();
    EXPECT_EQ(wanted, InstructionPath::Current()) << (value ? value : "(unset)");
}
