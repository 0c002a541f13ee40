#pragma once
// Page capture: opens a web page in a hidden browser and, at a set rate, sizes the browser to
// the page, draws the page into an image and saves it as "ie.tga" in the working directory.
// Opening and capturing run on a thread of the actor's own, so the frame never waits on the
// browser: an update only starts a capture and takes the outcome of one that has finished.

#include "Core/Engine/Actor.h"
#include "Core/Io/Url.h"
#include "OrrelWeb/Export.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

struct IWebBrowser2;

namespace Vl::Core::Drawing {
class Bitmap;
}
struct HWND__;

namespace Vl::OrrelWeb {

class CaptureWorker;

// Configuration keys: "Uri" (the page; "Null" opens none; only http, https, file and data
// addresses are opened; an address without a scheme is a file path, relative to the working
// folder; any other address starts no browser and is reported once), "Framerate" (captures per second, 0.5; zero never captures, a negative
// rate captures on every update).
class VL_ORRELWEB_API BrowserTexture : public Vl::Core::Engine::Actor {
public:
    class BrowserTextureType;
    static BrowserTextureType sBrowserTextureType;

    BrowserTexture();
    // Ends the browser's thread (a capture under way is cut short), releases the browser, then
    // minimises its window.
    ~BrowserTexture() override;
    BrowserTexture(const BrowserTexture&) = delete;
    BrowserTexture& operator=(const BrowserTexture&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Unless reload is true: creates the browser (replacing one made before), hides its bars and
    // the window, and has the page opened on the browser's thread unless the uri is "Null".
    // Throws "Unable to create Webbrowser object." when the browser cannot be created (its
    // program missing included).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Takes the outcome of a capture that has finished (a failed one throws here), counts time
    // and starts a capture once the period 1 / Framerate has passed. Never waits on the browser.
    void Update(float dt) override;

    // Opens the address on the browser's thread (a path without a scheme as a file address,
    // relative to the working folder); one of another scheme than http, https, file or data is
    // refused with a code 2 report naming this actor.
    virtual void Navigate(const std::string& address);
    virtual void SetVisible(bool visible);
    // Starts one capture into "ie.tga", replaced whole, on the browser's thread. While one is
    // still under way (a page busy, still opening or slow to draw) the try is skipped, and the
    // first skip for a page says so in a warning naming it. A capture fails when the screen has
    // fewer than 24 bits per pixel or the file cannot be written: the Update or FinishCaptures
    // that takes its outcome throws.
    virtual void GetBitmap();
    // Sizes the window to the page's scroll size, at most the largest texture of the rendering
    // device; a page whose size cannot be read keeps the last known size. A capture calls it on
    // the browser's thread.
    virtual void ResizeToDocument();

    // Waits until every request made to the browser so far has been handled, then takes the
    // outcome of captures as Update does. For callers that need a capture at once (tools and
    // tests); the frame never calls it.
    void FinishCaptures();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    void ReleaseBrowser();
    // On the browser's thread: sizes, draws and saves one capture, keeping a failure for the
    // frame to take.
    void Capture();
    void DrawAndSave();
    // Throws the failure of a finished capture, once.
    void TakeOutcome();
    // Saves the image as "ie.tga" through a temporary file renamed over it.
    void SaveWhole(const Vl::Core::Drawing::Bitmap& image);

    IWebBrowser2* mBrowser = nullptr;
    HWND__* mWindow = nullptr;
    Vl::Core::Io::Url mUri;
    // Set by captures on the browser's thread, read by the frame.
    std::atomic<int> mWidth{0};
    std::atomic<int> mHeight{0};
    // The largest texture, read on the frame's thread before each capture.
    std::atomic<int> mMaxWidth;
    std::atomic<int> mMaxHeight;
    float mFramerate = 0.5f;
    float mElapsed = 0.0f;
    // The configured address was refused: no browser was started and nothing is captured.
    bool mRefused = false;
    // Runs the browser's requests; made with the browser, ended before it is released.
    std::unique_ptr<CaptureWorker> mWorker;
    // A capture has been started and has not finished.
    std::atomic<bool> mCapturing{false};
    std::mutex mOutcomeGuard;
    std::exception_ptr mFailure;
    // The address opened last, and whether a skipped capture of it has been reported.
    std::string mPage;
    bool mSkipReported = false;
};

} // namespace Vl::OrrelWeb
