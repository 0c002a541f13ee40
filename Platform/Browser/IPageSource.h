#pragma once
// What renders pages for the browser object: open an address, measure the page, draw it.

#include <cstdint>
#include <memory>
#include <string>

namespace Browser {

class IPageSource {
public:
    virtual ~IPageSource() = default;
    // Opens the address; false when it cannot be opened.
    virtual bool Navigate(const std::string& address) = 0;
    // The page's scroll size; false when no page is open or it cannot be read.
    virtual bool GetDocumentSize(int& width, int& height) = 0;
    // Draws the page's top-left width x height pixels as 0xAARRGGBB values, rows top first;
    // false when it cannot.
    virtual bool Render(int width, int height, std::uint32_t* pixels) = 0;
};

} // namespace Browser
