/*
 * Checks the mapping from sound-system error codes to text: each code in the table gets its own
 * text, and 19, 1000 and -1, which lie outside the table, all get "Unknown error".
 */
#include "SoundFmod/ErrorString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Vl::SoundFmod::ErrorString;

TEST(ErrorStringTest, MapsEveryCodeOfTheTableAndNothingElse)
{
    const std::pair<int, std::string> cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {2, "This command failed because FSOUND_Init was not called"},
        {9, "File not found"},
        {12, "Not enough memory "},
        {14, "An invalid parameter was passed to this function"},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {1000, "Unknown error"},
        {-1, "Unknown error"},
    };
    // The code is streamed into the failure message, so the failing case can be told apart.
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(ErrorString(code), text) << code;
    }
}

} // namespace
