#include "OrrelD3d9/ErrorText.h"

#include "D3d9/d3d9types.h"

#include <gtest/gtest.h>

using Vl::OrrelD3d9::GetErrorText;

TEST(ErrorTextTest, SuccessCodesAndFailuresHaveTheirTexts)
{
    const struct {
        HRESULT result;
        const char* text;
    } cases[] = {
        {D3D_OK, "Success!"},
        {S_FALSE, "Success!"},
        {D3DOK_NOAUTOGEN, "Success!"},
        {D3DERR_INVALIDCALL, "DirectX/CG error: D3DERR_INVALIDCALL (0x8876086C)"},
        {D3DERR_DEVICELOST, "DirectX/CG error: D3DERR_DEVICELOST (0x88760868)"},
        {E_FAIL, "DirectX/CG error: E_FAIL (0x80004005)"},
        {static_cast<HRESULT>(0x80001234), "DirectX/CG error: unknown error (0x80001234)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetErrorText(c.result), c.text) << std::hex << c.result;
    }
}
