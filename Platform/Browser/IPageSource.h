#pragma once
// What renders pages for the browser object: open an address, measure the page, draw it.
// Cancel may be called from any thread; the other calls come from one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace Browser {

class IPageSource {
public:
    virtual ~IPageSource() = default;
    // Opens the address; true when the page has loaded in the time the source waits for it,
    // false when it cannot be opened or is still loading.
    virtual bool Navigate(const std::string& address) = 0;
    // True once the page opened last shows: its address has answered, whether or not all of it
    // has loaded (a streamed body, a slow image). A page whose answer came after Navigate gave up
    // waiting is looked at again, without waiting, so it is taken whenever it shows.
    virtual bool IsShown() = 0;
    // The page's scroll size; false when no page is open or it cannot be read.
    virtual bool GetDocumentSize(int& width, int& height) = 0;
    // Draws the page's top-left width x height pixels as 0xAARRGGBB values, rows top first;
    // false when it cannot.
    virtual bool Render(int width, int height, std::uint32_t* pixels) = 0;
    // Abandons the wait under way, if any, and makes every later call fail at once: the source
    // is being let go. Safe from any thread.
    virtual void Cancel() = 0;
};

} // namespace Browser
