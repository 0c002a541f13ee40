/*
 * Tests that GetClientRect answers from sizes held by the window registry. Handles from Create, or
 * outside handles passed to Register, report a rectangle at the origin with the registered size,
 * SetClientSize changes it, and Destroy makes the call fail again. Null handles, null output and a
 * one-shot injected failure are checked too.
 */
#include "Win32/Faults.h"
#include "Win32/WindowRegistry.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

namespace {

using WindowRegistryTest = Win32StateTest;

TEST_F(WindowRegistryTest, ClientRectangleFollowsTheRegisteredSize)
{
    HWND window = Win32::WindowRegistry::Create(800, 600);
    // Starting every field at -1 shows that a passing check was written by GetClientRect.
    RECT rect{-1, -1, -1, -1};
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(800, rect.right);
    EXPECT_EQ(600, rect.bottom);
    Win32::WindowRegistry::SetClientSize(window, 320, 200);
    GetClientRect(window, &rect);
    EXPECT_EQ(320, rect.right);
    Win32::WindowRegistry::Destroy(window);
    EXPECT_FALSE(GetClientRect(window, &rect));
}

TEST_F(WindowRegistryTest, HandleMadeElsewhereGetsAClientRectangleOnceRegistered)
{
    int owner = 0; // stands for an object whose address is the handle, as the core's windows
    HWND window = reinterpret_cast<HWND>(&owner);
    RECT rect{};
    EXPECT_FALSE(GetClientRect(window, &rect));
    Win32::WindowRegistry::Register(window, 96, 72);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(96, rect.right);
    EXPECT_EQ(72, rect.bottom);
    // Registering the same handle again replaces its size; the negative width comes back as 0
    // while the height keeps 40.
    Win32::WindowRegistry::Register(window, -5, 40);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(0, rect.right);
    EXPECT_EQ(40, rect.bottom);
    // A null handle stays unknown even after Register.
    Win32::WindowRegistry::Register(nullptr, 10, 10);
    EXPECT_FALSE(GetClientRect(nullptr, &rect));
    Win32::WindowRegistry::Destroy(window);
    EXPECT_FALSE(GetClientRect(window, &rect));
}

TEST_F(WindowRegistryTest, UnknownWindowNullRectangleAndInjectedFailureFail)
{
    HWND window = Win32::WindowRegistry::Create(10, 10);
    HWND other = Win32::WindowRegistry::Create(10, 10);
    EXPECT_NE(window, other);
    RECT rect{};
    EXPECT_FALSE(GetClientRect(nullptr, &rect));
    EXPECT_FALSE(GetClientRect(window, nullptr));
    // FailNext fails only the next GetClientRect call, so the call after it succeeds.
    Win32::Faults::FailNext(Win32::Call::GetClientRect);
    EXPECT_FALSE(GetClientRect(window, &rect));
    EXPECT_TRUE(GetClientRect(window, &rect));
}

} // namespace
