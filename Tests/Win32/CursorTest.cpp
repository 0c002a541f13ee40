/*
 * Checks that ShowCursor returns the display counter after each change. From 0 it goes to -1 and
 * -2 on hiding, where the cursor is not visible, and back to 0 on showing, where it is visible
 * again.
 */
#include "Win32/Cursor.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

namespace {

using CursorTest = Win32StateTest;

TEST_F(CursorTest, ShowCursorKeepsADisplayCounter)
{
    EXPECT_EQ(-1, ShowCursor(FALSE));
    EXPECT_EQ(-2, ShowCursor(FALSE));
    EXPECT_FALSE(Win32::Cursor::IsVisible());
    EXPECT_EQ(-1, ShowCursor(TRUE));
    EXPECT_EQ(0, ShowCursor(TRUE));
    EXPECT_TRUE(Win32::Cursor::IsVisible());
}

} // namespace
