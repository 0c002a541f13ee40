#pragma once
// Page capture: opens a web page in a hidden browser and, at a set rate, sizes the browser to
// the page, draws the page into an image and saves it as "ie.tga" in the working directory.

#include "Core/Engine/Actor.h"
#include "Core/Io/Url.h"
#include "OrrelWeb/Export.h"

struct IWebBrowser2;

namespace Vl::Core::Drawing {
class Bitmap;
}
struct HWND__;

namespace Vl::OrrelWeb {

// Configuration keys: "Uri" (the page; "Null" opens none; only http, https, file and data
// addresses are opened; an address without a scheme is a file path, relative to the working
// folder; any other address starts no browser and is reported once), "Framerate" (captures per second, 0.5; zero never captures, a negative
// rate captures on every update).
class VL_ORRELWEB_API BrowserTexture : public Vl::Core::Engine::Actor {
public:
    class BrowserTextureType;
    static BrowserTextureType sBrowserTextureType;

    BrowserTexture();
    // Releases the browser, then minimises its window.
    ~BrowserTexture() override;
    BrowserTexture(const BrowserTexture&) = delete;
    BrowserTexture& operator=(const BrowserTexture&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Unless reload is true: creates the browser (replacing one made before), hides its bars and
    // the window, and opens the page unless the uri is "Null". Throws "Unable to create
    // Webbrowser object." when the browser cannot be created (its program missing included).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Counts time and captures once the period 1 / Framerate has passed.
    void Update(float dt) override;

    // Opens the address (a path without a scheme as a file address, relative to the working
    // folder); one of another scheme than http, https, file or data is refused with a code 2
    // report naming this actor.
    virtual void Navigate(const std::string& address);
    virtual void SetVisible(bool visible);
    // One capture into "ie.tga", replaced whole. Throws when the screen has fewer than 24 bits
    // per pixel or the file cannot be written.
    virtual void GetBitmap();
    // Sizes the window to the page's scroll size, at most the largest texture of the rendering
    // device; a page whose size cannot be read keeps the last known size.
    virtual void ResizeToDocument();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    void ReleaseBrowser();
    // Saves the image as "ie.tga" through a temporary file renamed over it.
    void SaveWhole(const Vl::Core::Drawing::Bitmap& image);

    IWebBrowser2* mBrowser = nullptr;
    HWND__* mWindow = nullptr;
    Vl::Core::Io::Url mUri;
    int mWidth = 0;
    int mHeight = 0;
    float mFramerate = 0.5f;
    float mElapsed = 0.0f;
    // The configured address was refused: no browser was started and nothing is captured.
    bool mRefused = false;
};

} // namespace Vl::OrrelWeb
