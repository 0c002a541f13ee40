/*
 * Tests the emulated GDI layer: memory contexts and compatible bitmaps, OleDraw rendering a
 * Document into the bitmap a context has selected, refusal of stale or foreign handles, and
 * rectangle emptiness. The fixture checks after each test that the live object count is back where
 * it began, so every test must delete each context and bitmap it makes.
 */
#include "Browser/Document.h"
#include "Browser/FakePageSource.h"
#include "Browser/wingdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class GdiTest : public ::testing::Test {
protected:
    // Taken before the test body, so any object the test leaks shows as a difference in TearDown.
    void SetUp() override { mObjects = Browser::GdiObjectCount(); }
    void TearDown() override
    {
        // Restores the depth before the count check, because one test lowers it to 16 bits and the
        // first expects new bitmaps to have 32.
        Browser::SetScreenDepth(32);
        EXPECT_EQ(Browser::GdiObjectCount(), mObjects) << "every context and bitmap is freed";
    }
    int mObjects = 0;
};

TEST_F(GdiTest, OleDrawPaintsTheDocumentIntoTheSelectedBitmap)
{
    auto state = std::make_shared<Browser::FakePageSource::State>();
    state->colour = 0xFF102030u;
    auto* document = new Browser::Document(std::make_shared<Browser::FakePageSource>(state));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 3);
    ASSERT_NE(bitmap, nullptr);
    // Saving before the bitmap is selected lets RestoreDC undo the selection, which the second
    // OleDraw relies on to find no bitmap.
    const int saved = SaveDC(memory);
    EXPECT_NE(SelectObject(memory, bitmap), nullptr);
    RECT rect;
    // Right and bottom are exclusive, so the rectangle covers columns and rows 1 and 2 and the
    // fake page is rendered 2 by 2.
    SetRect(&rect, 1, 1, 3, 3);
    EXPECT_EQ(OleDraw(static_cast<IHTMLDocument2*>(document), DVASPECT_CONTENT, memory, &rect),
              S_OK);
    EXPECT_TRUE(RestoreDC(memory, saved));
    EXPECT_EQ(OleDraw(static_cast<IHTMLDocument2*>(document), DVASPECT_CONTENT, memory, &rect),
              E_INVALIDARG)
        << "after RestoreDC no bitmap is selected";

    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, int(sizeof(info)), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // 4 x 3 = 12 pixels, each preset to a marker so any pixel GetBitmapBits leaves alone stays
    // recognisable.
    std::vector<std::uint32_t> pixels(12, 0xDEADBEEFu);
    // Asking for fewer bytes than the bitmap holds copies only those.
    EXPECT_EQ(GetBitmapBits(bitmap, 8, pixels.data()), 8);
    EXPECT_EQ(pixels[2], 0xDEADBEEFu);
    // Asking for more than the bitmap holds returns only its 12 pixels x 4 bytes = 48.
    EXPECT_EQ(GetBitmapBits(bitmap, 1000, pixels.data()), 48);
    EXPECT_EQ(state->lastRenderWidth, 2);
    EXPECT_EQ(state->lastRenderHeight, 2);
    EXPECT_EQ(pixels[0], 0u) << "outside the rectangle stays clear";
    // Indexed row * 4 + column: (1,1) and (2,2) lie inside the rectangle, while column 3 of row 2
    // is past its exclusive right edge and stays clear.
    EXPECT_EQ(pixels[1 * 4 + 1], 0xFF102030u);
    EXPECT_EQ(pixels[2 * 4 + 2], 0xFF102030u);
    EXPECT_EQ(pixels[2 * 4 + 3], 0u);

    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    document->Release();
}

TEST_F(GdiTest, StaleAndForeignHandlesAreRefused)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    SelectObject(memory, bitmap);
    // Deleted while still selected; from here on its handle is stale for every call below.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a second delete is refused";
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, int(sizeof(info)), &info), 0);
    std::uint32_t pixel = 0;
    EXPECT_EQ(GetBitmapBits(bitmap, 4, &pixel), 0);
    auto state = std::make_shared<Browser::FakePageSource::State>();
    auto* document = new Browser::Document(std::make_shared<Browser::FakePageSource>(state));
    RECT rect{0, 0, 2, 2};
    EXPECT_EQ(OleDraw(static_cast<IHTMLDocument2*>(document), DVASPECT_CONTENT, memory, &rect),
              E_INVALIDARG)
        << "a deleted bitmap is no longer selected";
    document->Release();
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    int local = 0;
    // The address of a local is no window the layer made, so it is refused.
    EXPECT_FALSE(MoveWindow(reinterpret_cast<HWND>(&local), 0, 0, 1, 1, TRUE));
    EXPECT_FALSE(CloseWindow(nullptr));
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 100000, 100000), nullptr) << "size is bounded";
}

TEST_F(GdiTest, CompatibleBitmapsTakeTheScreenDepth)
{
    Browser::SetScreenDepth(16);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    BITMAP info{};
    GetObjectA(bitmap, int(sizeof(info)), &info);
    EXPECT_EQ(info.bmBitsPixel, 16);
    DeleteObject(bitmap);
}

TEST(RectTest, EmptyRectangles)
{
    // A rectangle is empty when right is not greater than left or bottom not greater than top, as
    // in {3,0,2,4}; a 1 x 1 one is not.
    const struct {
        RECT rect;
        bool empty;
    } cases[] = {{{0, 0, 0, 0}, true}, {{0, 0, 5, 0}, true}, {{3, 0, 2, 4}, true},
                 {{0, 0, 1, 1}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsRectEmpty(&c.rect) != FALSE, c.empty) << c.rect.right << "," << c.rect.bottom;
    }
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

} // namespace
