#pragma once
// What renders pages for the browser object: open an address, measure the page, draw it.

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
    // True once the page opened last has loaded: a page still loading when Navigate gave up
    // waiting is looked at again, without waiting, so it is taken whenever it has loaded.
    virtual bool IsLoaded() = 0;
    // The page's scroll size; false when no page is open or it cannot be read.
    virtual bool GetDocumentSize(int& width, int& height) = 0;
    // Draws the page's top-left width x height pixels as 0xAARRGGBB values, rows top first;
    // false when it cannot.
    virtual bool Render(int width, int height, std::uint32_t* pixels) = 0;
};

} // namespace Browser
