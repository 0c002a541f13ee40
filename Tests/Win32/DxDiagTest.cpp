/*
 * Tests the diagnostic provider and its containers. The fixture initialises COM, creates and
 * initialises a provider, and at teardown releases it, checks that no diagnostic object is still
 * alive and uninitialises COM. The tests read default properties, change and remove table entries,
 * and check that Initialize is accepted only once and only with the expected header version.
 */
#include "Win32/ComPtr.h"
#include "Win32/DxDiag.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

namespace {

using Win32::ComPtr;

// From the stand-in's initial state: COM initialised, a provider initialised as the DirectX
// version test does it, and a check at the end that every diagnostic object was released.
class DxDiagTest : public Win32StateTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        void* object = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IDxDiagProvider, &object));
        // Adopt takes the single reference CoCreateInstance handed out without adding another.
        provider = ComPtr<IDxDiagProvider>::Adopt(static_cast<IDxDiagProvider*>(object));
        DXDIAG_INIT_PARAMS params{sizeof(DXDIAG_INIT_PARAMS), DXDIAG_DX9_SDK_VERSION, FALSE,
                                  nullptr};
        ASSERT_EQ(S_OK, provider->Initialize(&params));
    }
    void TearDown() override
    {
        // The provider is released first so that it does not count in the live check. A test's own
        // holders are already gone at this point, because they live in the test body.
        provider.Reset();
        EXPECT_EQ(0, Win32::DxDiag::LiveObjects());
        CoUninitialize();
    }

    ComPtr<IDxDiagContainer> SystemInfo()
    {
        ComPtr<IDxDiagContainer> root, system;
        // ReleaseAndGetAddressOf lets the out-parameter fill the holder directly. The root is
        // released on return while the child container stays held.
        EXPECT_EQ(S_OK, provider->GetRootContainer(root.ReleaseAndGetAddressOf()));
        EXPECT_EQ(S_OK, root->GetChildContainer(L"DxDiag_SystemInfo",
                                                system.ReleaseAndGetAddressOf()));
        return system;
    }

    ComPtr<IDxDiagProvider> provider;
};

TEST_F(DxDiagTest, DefaultSystemInfoReportsDirectX90c)
{
    auto system = SystemInfo();
    ASSERT_TRUE(system);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, system->GetProp(L"dwDirectXVersionMajor", &value));
    EXPECT_EQ(VT_UI4, value.vt);
    EXPECT_EQ(9u, value.ulVal);
    // The earlier value is a VT_UI4, which owns nothing, so it can be overwritten without
    // clearing.
    ASSERT_EQ(S_OK, system->GetProp(L"szDirectXVersionLetter", &value));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_EQ(L'c', value.bstrVal[0]);
    // Frees the BSTR; the value is empty again for the next call.
    VariantClear(&value);
    EXPECT_EQ(E_INVALIDARG, system->GetProp(L"dwNothing", &value));
}

TEST_F(DxDiagTest, TestsChangeAndRemoveProperties)
{
    // The table accepts any type for any name: here a dw-prefixed name is given a string.
    Win32::DxDiag::SetUInt("DxDiag_SystemInfo", "dwDirectXVersionMajor", 8);
    Win32::DxDiag::SetString("DxDiag_SystemInfo", "dwDirectXVersionMinor", L"one");
    Win32::DxDiag::Remove("DxDiag_SystemInfo", "szDirectXVersionLetter");
    auto system = SystemInfo();
    VARIANT value;
    VariantInit(&value);
    system->GetProp(L"dwDirectXVersionMajor", &value);
    EXPECT_EQ(8u, value.ulVal);
    system->GetProp(L"dwDirectXVersionMinor", &value);
    EXPECT_EQ(VT_BSTR, value.vt);
    VariantClear(&value);
    // A removed property answers as an unknown one, with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, system->GetProp(L"szDirectXVersionLetter", &value));
    // Restores the default table; the fixture resets it again when the test object is destroyed.
    Win32::DxDiag::Reset();
}

TEST_F(DxDiagTest, ProviderMustBeInitialisedOnceWithTheRightHeader)
{
    DXDIAG_INIT_PARAMS params{sizeof(DXDIAG_INIT_PARAMS), DXDIAG_DX9_SDK_VERSION, FALSE, nullptr};
    // The fixture already initialised this provider, so a second Initialize fails.
    EXPECT_TRUE(FAILED(provider->Initialize(&params)));
    void* object = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IDxDiagProvider, &object));
    auto fresh = ComPtr<IDxDiagProvider>::Adopt(static_cast<IDxDiagProvider*>(object));
    ComPtr<IDxDiagContainer> root;
    // A provider that was never initialised cannot hand out its root container.
    EXPECT_TRUE(FAILED(fresh->GetRootContainer(root.ReleaseAndGetAddressOf())));
    params.dwDxDiagHeaderVersion = 110;
    // Any header version other than the one the fixture uses is rejected.
    EXPECT_EQ(E_INVALIDARG, fresh->Initialize(&params));
}

} // namespace
