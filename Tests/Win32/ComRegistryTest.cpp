/*
 * Tests the COM initialisation counter and the class registry. These cover repeated and failing
 * initialisation, creation before initialisation, unknown classes, a registered factory whose
 * result passes through, and removing the default diagnostic class.
 */
#include "Win32/ComRegistry.h"
#include "Win32/Faults.h"
#include "Win32/dxdiag.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

namespace {

using ComRegistryTest = Win32StateTest;

constexpr CLSID TestClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ComRegistryTest, InitializeCountsLikeThePlatform)
{
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    // The second call answers S_FALSE but still counts, so two uninitialisations are needed to get
    // back to 0.
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    EXPECT_EQ(2, Win32::ComRegistry::InitializeDepth());
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(0, Win32::ComRegistry::InitializeDepth());
    // An injected failure does not raise the depth.
    Win32::Faults::FailNext(Win32::Call::CoInitialize);
    EXPECT_TRUE(FAILED(CoInitialize(nullptr)));
    EXPECT_EQ(0, Win32::ComRegistry::InitializeDepth());
}

TEST_F(ComRegistryTest, CreateInstanceFindsRegisteredClassesOnly)
{
    // The pointer starts non-null so the test can see the failing call clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IDxDiagProvider, &object)))
        << "COM is not initialised";
    EXPECT_EQ(nullptr, object);
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    // Once COM is initialised, an unknown class answers REGDB_E_CLASSNOTREG.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(TestClass, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IUnknown, &object));
    int made = 0;
    // The factory's HRESULT comes back from CoCreateInstance unchanged, and made shows it ran
    // exactly once.
    Win32::ComRegistry::Register(TestClass, [&](REFIID, void** out) {
        ++made;
        *out = nullptr;
        return E_NOINTERFACE;
    });
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(TestClass, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IUnknown, &object));
    EXPECT_EQ(1, made);

    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IDxDiagProvider, &object));
    // The new provider holds one reference, so releasing it ends the object.
    EXPECT_EQ(0u, static_cast<IUnknown*>(object)->Release());
    // Even the default class can be removed; the fixture puts it back for the next test.
    Win32::ComRegistry::Unregister(CLSID_DxDiagProvider);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_DxDiagProvider, nullptr,
                                                    CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                                    &object));
    CoUninitialize();
}

} // namespace
