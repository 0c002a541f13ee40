/*
 * Tests BSTR and VARIANT handling and the code page conversions. These cover string length,
 * clearing, null inputs, the size queries and buffer limits of WideCharToMultiByte, replacement of
 * characters the code page lacks, and a narrow-to-wide round trip.
 */
#include "Win32/objbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace {

TEST(VariantTest, ClearFreesAStringAndEmptiesTheVariant)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(VT_EMPTY, value.vt);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"9.0c");
    // The length counts characters and excludes the terminator.
    EXPECT_EQ(4u, SysStringLen(value.bstrVal));
    EXPECT_EQ(S_OK, VariantClear(&value));
    EXPECT_EQ(VT_EMPTY, value.vt);
    // A null source gives a null string, and freeing null is allowed.
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    SysFreeString(nullptr);
}

TEST(VariantTest, CodePageConversionsRoundTripLatinText)
{
    char narrow[10] = {};
    // With length -1 the terminator is counted, so "c" needs 2 bytes. A null output buffer asks
    // only for the size.
    EXPECT_EQ(2, WideCharToMultiByte(CP_ACP, 0, L"c", -1, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(2, WideCharToMultiByte(CP_ACP, 0, L"c", -1, narrow, 10, nullptr, nullptr));
    EXPECT_STREQ("c", narrow);
    // "too long" needs 9 bytes including the terminator, more than the 4 given, so the call
    // answers 0.
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, L"too long", -1, narrow, 4, nullptr, nullptr));

    BOOL usedDefault = FALSE;
    // A character outside the code page becomes '?' and sets the used-default flag.
    WideCharToMultiByte(CP_ACP, 0, L"\x263A", -1, narrow, 10, nullptr, &usedDefault);
    EXPECT_EQ('?', narrow[0]);
    EXPECT_TRUE(usedDefault);

    wchar_t wide[16] = {};
    // The 5 letters plus the terminator give 6.
    EXPECT_EQ(6, MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "about", -1, wide, 16));
    EXPECT_EQ(0, std::wcscmp(L"about", wide));
}

} // namespace
