/*
 * Tests input through the process-wide InputState table. Keyboard::Convert and GetName map key
 * names to fixed codes in both directions, and every Keyboard and Mouse instance reads the same
 * held flags and mouse position. The fixture resets the table before and after each test.
 */
#include "Core/Io/Keyboard.h"

#include "Core/Io/InputState.h"
#include "Core/Io/Mouse.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

using namespace Vl::Core::Io;

// The held-state table is process-wide: each test starts with nothing held and the mouse at
// (0, 0), and leaves it so.
class KeyboardTest : public ::testing::Test {
protected:
    // Clearing in both the constructor and the destructor keeps keys held by a failed test from
    // leaking into the next one.
    KeyboardTest() { Clear(); }
    ~KeyboardTest() override { Clear(); }

private:
    static void Clear()
    {
        InputState::ReleaseAll();
        InputState::MoveMouse(0, 0);
    }
};

TEST_F(KeyboardTest, ConvertGivesTheFixedCodes)
{
    struct Case {
        const char* name;
        int code;
    };
    // Names match exactly, so the empty name, lowercase "a" and unknown names all give 0.
    const Case cases[] = {
        {"Escape", 1}, {"A", 16}, {"D", 19}, {"S", 34}, {"W", 38}, {"Z", 41},
        {"Left", 115}, {"Right", 116}, {"Up", 117}, {"Down", 118},
        {"MouseLeft", 200}, {"", 0}, {"a", 0}, {"NoSuchKey", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keyboard::Convert(c.name), c.code) << c.name;
    }
    // Every named code converts back to its name.
    for (int code = 1; code < InputState::MaxCode; ++code) {
        std::string name = Keyboard::GetName(code);
        if (!name.empty()) {
            EXPECT_EQ(Keyboard::Convert(name), code) << name;
        }
    }
}

TEST_F(KeyboardTest, EveryDeviceViewsTheOneHeldStateTable)
{
    // The devices are held through InputBase pointers to show that the shared table answers the
    // same way through the base interface.
    boost::shared_ptr<InputBase> keyboard(new Keyboard);
    boost::shared_ptr<InputBase> mouse(new Mouse);
    Keyboard other;
    int w = Keyboard::Convert("W");
    int button = Keyboard::Convert("MouseLeft");

    EXPECT_FALSE(keyboard->IsDown(w));
    InputState::Press(w);
    InputState::Press(button);
    EXPECT_TRUE(keyboard->IsDown(w));
    EXPECT_TRUE(keyboard->GetButton(w));
    EXPECT_TRUE(other.IsDown(w));
    EXPECT_TRUE(mouse->GetButton(button));
    InputState::Release(w);
    EXPECT_FALSE(other.IsDown(w));
    // Releasing W leaves the mouse button held, and only ReleaseAll clears it.
    EXPECT_TRUE(mouse->GetButton(button));
    InputState::ReleaseAll();
    EXPECT_FALSE(mouse->GetButton(button));

    // Codes outside the table are never held and pressing them is harmless.
    for (int code : {0, -1, InputState::MaxCode, 1 << 30}) {
        InputState::Press(code);
        EXPECT_FALSE(keyboard->IsDown(code)) << code;
    }
}

TEST_F(KeyboardTest, MouseReportsTheMovedPosition)
{
    Mouse mouse;
    EXPECT_EQ(mouse.GetX(), 0);
    EXPECT_EQ(mouse.GetY(), 0);
    // A negative position is stored as given, and a Mouse created afterwards reads it too.
    InputState::MoveMouse(320, -5);
    EXPECT_EQ(mouse.GetX(), 320);
    EXPECT_EQ(Mouse().GetY(), -5);
}
