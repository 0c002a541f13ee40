/*
 * Checks GetButtonCode's table on sample keyboard and mouse names, and that any name not matched
 * exactly, the empty one included, gives 0.
 */
#include "Input/GetButtonCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodeCase {
    std::string name;
    int code;
};

TEST(GetButtonCodeTest, AnswersTheKeyboardCodesAndZeroForUnknownNames)
{
    const CodeCase cases[] = {
        {"Escape", 1},     {"A", 16},      {"Z", 41},   {"0", 42},      {"F12", 63},
        {"Left", 115},     {"Down", 118},  {"Space", 97}, {"MouseLeft", 200},
        {"MouseMiddle", 202},
        // Names are matched exactly: other letter case, blanks and unknown names give 0.
        {"", 0},           {"a", 0},       {"escape", 0}, {" A", 0},     {"Joystick1", 0},
    };
    // Each failure prints the name in quotes, so blank-padded names stay visible.
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Vl::Input::GetButtonCode(c.name), c.code) << "name \"" << c.name << "\"";
    }
}

} // namespace
