/*
 * Checks that GetErrorText gives one fixed success text for several success codes and, for
 * failures, the Cg runtime's text for the code after a DirectX/CG prefix.
 */
#include "OrrelD3d9/ErrorText.h"

#include "Cg/cgD3D9.h"
#include "D3d9/d3d9types.h"

#include <gtest/gtest.h>

using Vl::OrrelD3d9::GetErrorText;

TEST(ErrorTextTest, SuccessCodesAndFailuresHaveTheirTexts)
{
    // S_FALSE and D3DOK_NOAUTOGEN are not D3D_OK, yet each must still give the plain success text.
    const struct {
        HRESULT result;
        const char* text;
    } cases[] = {
        {D3D_OK, "Success!"},
        {S_FALSE, "Success!"},
        {D3DOK_NOAUTOGEN, "Success!"},
        // Failures carry the Cg runtime's own text for the code, Direct3D and Cg-layer codes alike.
        {D3DERR_INVALIDCALL, "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."},
        {D3DERR_DEVICELOST, "DirectX/CG error: The device is lost (D3DERR_DEVICELOST)."},
        {E_FAIL, "DirectX/CG error: Unspecified failure (E_FAIL)."},
        {CGD3D9ERR_NOTLOADED, "DirectX/CG error: The program is not loaded (CGD3D9ERR_NOTLOADED)."},
        {static_cast<HRESULT>(0x80001234), "DirectX/CG error: Unknown error."},
    };
    for (const auto& c : cases) {
        // The code is printed in hex on a mismatch. An unlisted failure such as 0x80001234 must
        // fall back to the generic unknown-error text.
        EXPECT_EQ(GetErrorText(c.result), c.text) << std::hex << c.result;
    }
}
