/*
 * Tests the module table behind LoadLibraryA, GetProcAddress and FreeLibrary. The cases cover a
 * registered module with reference counting and named exports, a shared object loaded from disk on
 * first use, and the cases that answer null: unknown, unregistered and null names, and an injected
 * failure.
 */
#include "Win32/Faults.h"
#include "Win32/Modules.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

namespace {

using ModulesTest = Win32StateTest;

int Answer() { return 42; }

TEST_F(ModulesTest, RegisteredModuleHandsOutItsExportsAndCountsReferences)
{
    // Registers the module name together with its exports, here a single function pointer.
    Win32::Modules::Register("test.dll", {{"Answer", reinterpret_cast<FARPROC>(&Answer)}});
    // Names are matched without the folder and case-insensitively. Both loads therefore give the
    // same handle, and the count becomes 2.
    HMODULE first = LoadLibraryA("C:\\somewhere\\TEST.DLL");
    HMODULE second = LoadLibraryA("test.dll");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, Win32::Modules::References("test.dll"));
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "Answer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    // A name the module did not register has no export.
    EXPECT_EQ(nullptr, GetProcAddress(first, "Question"));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    // Only two loads were made, so a third free fails.
    EXPECT_FALSE(FreeLibrary(second)) << "more frees than loads";
}

TEST_F(ModulesTest, MappedSharedObjectIsLoadedOnFirstUse)
{
    // This suite does not link the device library: LoadLibraryA loads it from the bin folder.
    HMODULE module = LoadLibraryA("d3d9.dll");
    // A non-null handle shows the library was found and mapped; the export lookup then checks that
    // a known entry point resolves.
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, GetProcAddress(module, "Direct3DCreate9"));
    FreeLibrary(module);
}

TEST_F(ModulesTest, UnknownUnregisteredOrFailedLoadsAnswerNull)
{
    EXPECT_EQ(nullptr, LoadLibraryA("nothing.dll"));
    EXPECT_EQ(nullptr, LoadLibraryA(nullptr));
    Win32::Modules::Register("gone.dll", {});
    Win32::Modules::Unregister("gone.dll");
    EXPECT_EQ(nullptr, LoadLibraryA("gone.dll"));
    Win32::Modules::Register("test.dll", {});
    // The failure applies only to the next call: the load below fails and the one after it
    // succeeds.
    Win32::Faults::FailNext(Win32::Call::LoadLibraryA);
    EXPECT_EQ(nullptr, LoadLibraryA("test.dll"));
    HMODULE module = LoadLibraryA("test.dll");
    EXPECT_NE(nullptr, module);
    FreeLibrary(module);
    // All five calls are counted, including the null name, the unregistered name and the injected
    // failure.
    EXPECT_EQ(5, Win32::Faults::Calls(Win32::Call::LoadLibraryA));
}

} // namespace
