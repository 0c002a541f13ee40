#include "OrrelWeb/BrowserTexture.h"

#include "Browser/exdisp.h"
#include "Browser/mshtml.h"
#include "Browser/wingdi.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Rendering/IDevice.h"
#include "OrrelWeb/CaptureWorker.h"
#include "Win32/ComPtr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Vl::OrrelWeb {

namespace {

const char* const SourceFile = "OrrelWeb\\BrowserTexture";

const char* const ImageFile = "ie.tga";
// A capture's failures are those of the capture the frame asked for.
const char* const GetBitmapSignature = "virtual void Vl::OrrelWeb::BrowserTexture::GetBitmap()";
// The largest texture side of Direct3D 9 class hardware: the bound when no device says more.
constexpr int CommonMaxTextureSide = 4096;

template <class T>
void** Slot(Win32::ComPtr<T>& pointer)
{
    return reinterpret_cast<void**>(pointer.ReleaseAndGetAddressOf());
}

// The largest texture the rendering device holds: that of the first live actor that is an
// initialised device, else the common Direct3D 9 bound.
void MaxTextureSize(int& width, int& height)
{
    width = CommonMaxTextureSide;
    height = CommonMaxTextureSide;
    for (const auto& actor : Vl::Core::Engine::GetActors()) {
        const auto device =
            Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Rendering::IDevice>(actor);
        if (device && device->GetCaps().MaxTextureWidth > 0 &&
            device->GetCaps().MaxTextureHeight > 0) {
            width = device->GetCaps().MaxTextureWidth;
            height = device->GetCaps().MaxTextureHeight;
            return;
        }
    }
}

// Web pages, local files and inline data are captured; every other scheme (the browser's own
// pages, scripts, file transfer) is refused. The scheme is read strictly: a letter first, then
// letters, digits, '+', '-' or '.', up to the colon; anything else before the colon (blanks,
// control characters) refuses the address.
bool IsCapturedScheme(const std::string& address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) {
            return false;
        }
        scheme.push_back(char(letter ? (c | 0x20) : c));
    }
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "data";
}

// An address without a scheme (no colon before its first slash) is a file path, relative to the
// working folder unless it starts with '/'; it is opened as a file address, every byte outside
// the unreserved characters and '/' percent-encoded. Any other address is returned as it is.
std::string ResolvedAddress(const std::string& address)
{
    const std::size_t colon = address.find(':');
    if (address.empty() || (colon != std::string::npos && colon < address.find('/'))) {
        return address;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(address, error).lexically_normal();
    if (error) {
        return address;
    }
    static const char* const Hex = "0123456789ABCDEF";
    std::string resolved = "file://";
    for (const char byte : path.string()) {
        const unsigned char c = static_cast<unsigned char>(byte);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~' || c == '/';
        if (plain) {
            resolved.push_back(byte);
        } else {
            resolved.push_back('%');
            resolved.push_back(Hex[c >> 4]);
            resolved.push_back(Hex[c & 15]);
        }
    }
    return resolved;
}

void LogRefused(const std::string& id, const std::string& address)
{
    Vl::Core::Debug::LogSend(2, "void Vl::OrrelWeb::BrowserTexture::Navigate(const std::string&)",
                             SourceFile, 116,
                             "Browser texture '" + id + "' refuses to open '" + address +
                                 "': only http, https, file and data addresses are captured");
}

} // namespace

class BrowserTexture::BrowserTextureType
    : public Vl::Core::Reflection::ClassType<BrowserTexture, Vl::Core::Engine::Actor> {
public:
    BrowserTextureType()
    {
        AddProperty("Uri", &BrowserTexture::mUri);
        AddProperty("Framerate", &BrowserTexture::mFramerate);
    }
};

BrowserTexture::BrowserTextureType BrowserTexture::sBrowserTextureType;

const Vl::Core::Reflection::IType& BrowserTexture::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sBrowserTextureType;
}

BrowserTexture::BrowserTexture() : mMaxWidth(CommonMaxTextureSide), mMaxHeight(CommonMaxTextureSide)
{
}

BrowserTexture::~BrowserTexture() { ReleaseBrowser(); }

void BrowserTexture::ReleaseBrowser()
{
    // The browser's thread ends first: the browser is told to quit, so a capture under way
    // returns at once instead of waiting on the page, and what is still queued fails fast.
    if (mWorker) {
        if (mBrowser != nullptr) {
            mBrowser->Quit();
        }
        mWorker.reset();
    }
    mCapturing = false;
    {
        std::lock_guard<std::mutex> lock(mOutcomeGuard);
        mFailure = nullptr;
    }
    // The browser is let go first, then its window is minimised (a window that went with the
    // browser is refused by the window call, not touched).
    if (mBrowser != nullptr) {
        mBrowser->Release();
        mBrowser = nullptr;
        CloseWindow(mWindow);
    }
    mWindow = nullptr;
}

void BrowserTexture::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    // A second configuration replaces the browser instead of leaking the first one.
    ReleaseBrowser();
    // An address that would be refused starts no browser: the actor then stays idle, said once.
    mRefused = !mUri.IsNull() && !IsCapturedScheme(ResolvedAddress(mUri.GetText()));
    if (mRefused) {
        LogRefused(GetId().GetText(), mUri.GetText());
        return;
    }
    CoInitialize(nullptr);
    IWebBrowser2* browser = nullptr;
    const HRESULT created =
        CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                         IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    if (created != S_OK || browser == nullptr) {
        if (browser != nullptr) {
            browser->Release();
        }
        throw Vl::Core::Debug::Exception("Unable to create Webbrowser object.", __PRETTY_FUNCTION__,
                                         SourceFile, 88);
    }
    mBrowser = browser;
    SHANDLE_PTR window = 0;
    mBrowser->get_HWND(&window);
    mWindow = reinterpret_cast<HWND>(window);
    mBrowser->put_MenuBar(VARIANT_FALSE);
    mBrowser->put_StatusBar(VARIANT_FALSE);
    mBrowser->put_ToolBar(VARIANT_FALSE);
    SetWindowPos(mWindow, nullptr, 0, 0, mWidth, mHeight, SWP_NOZORDER | SWP_NOMOVE);
    mWorker = std::make_unique<CaptureWorker>();
    SetVisible(false);
    if (!mUri.IsNull()) {
        Navigate(mUri.GetText());
    }
}

void BrowserTexture::Navigate(const std::string& given)
{
    const std::string address = ResolvedAddress(given);
    if (!IsCapturedScheme(address)) {
        LogRefused(GetId().GetText(), given);
        return;
    }
    Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, SourceFile, 116,
                             "Navigating browser to: " + address);
    mPage = address;
    mSkipReported = false;
    const int size =
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, address.c_str(), -1, nullptr, 0);
    if (size <= 0 || mBrowser == nullptr || !mWorker) {
        return;
    }
    std::vector<WCHAR> wide(std::size_t(size), 0);
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, address.c_str(), -1, wide.data(), size);
    // The page is opened on the browser's thread, which may wait for it to load; the failure of
    // a navigation stays silent.
    IWebBrowser2* browser = mBrowser;
    mWorker->Post([browser, wide = std::move(wide)] {
        // The text is freed on every way out, a failing browser's included.
        const std::unique_ptr<WCHAR, decltype(&SysFreeString)> text(SysAllocString(wide.data()),
                                                                    &SysFreeString);
        VARIANT empty;
        VariantInit(&empty);
        browser->Navigate(text.get(), &empty, &empty, &empty, &empty);
    });
}

void BrowserTexture::SetVisible(bool visible)
{
    if (mBrowser != nullptr) {
        mBrowser->put_Visible(visible ? 1 : 0);
    }
}

void BrowserTexture::Update(float dt)
{
    if (mRefused) {
        return;
    }
    TakeOutcome();
    mElapsed += dt;
    // The period is 1 / Framerate: a negative rate captures on every update; a rate of zero (an
    // endless period) or not a number never captures, and nothing is divided by zero.
    if (mFramerate != 0.0f && mElapsed > 1.0f / mFramerate) {
        mElapsed = 0.0f;
        GetBitmap();
    }
}

void BrowserTexture::ResizeToDocument()
{
    if (mBrowser == nullptr) {
        return;
    }
    Win32::ComPtr<IDispatch> dispatch;
    if (FAILED(mBrowser->get_Document(dispatch.ReleaseAndGetAddressOf())) || !dispatch) {
        return;
    }
    Win32::ComPtr<IHTMLDocument2> document;
    if (FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, Slot(document))) || !document) {
        return;
    }
    Win32::ComPtr<IHTMLElement> body;
    if (FAILED(document->get_body(body.ReleaseAndGetAddressOf())) || !body) {
        return;
    }
    Win32::ComPtr<IHTMLElement2> element;
    if (FAILED(body->QueryInterface(IID_IHTMLElement2, Slot(element))) || !element) {
        return;
    }
    long height = 0;
    long width = 0;
    if (FAILED(element->get_scrollHeight(&height)) || FAILED(element->get_scrollWidth(&width))) {
        return;
    }
    // A page larger than a texture can hold is captured from its top left, as large as one.
    width = std::clamp(width, 0L, long(mMaxWidth));
    height = std::clamp(height, 0L, long(mMaxHeight));
    MoveWindow(mWindow, 0, 0, int(width), int(height), TRUE);
    mWidth = int(width);
    mHeight = int(height);
}

void BrowserTexture::GetBitmap()
{
    Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, SourceFile, 214,
                             "Trying to get bitmap from IE");
    if (mBrowser == nullptr || !mWorker) {
        return;
    }
    if (mCapturing) {
        // The page has not answered the last capture yet: this try is skipped, not queued, so a
        // page that never answers costs one capture under way, and the frame goes on.
        if (!mSkipReported) {
            mSkipReported = true;
            Vl::Core::Debug::LogSend(
                1, __PRETTY_FUNCTION__, SourceFile, 214,
                "Warning: browser texture '" + GetId().GetText() + "' skips captures of '" +
                    mPage +
                    "' while its last capture is under way (the page is busy, still opening or "
                    "slow to draw)");
        }
        return;
    }
    // The device is looked up here, on the frame's thread, where the actors live.
    int maxWidth = 0;
    int maxHeight = 0;
    MaxTextureSize(maxWidth, maxHeight);
    mMaxWidth = maxWidth;
    mMaxHeight = maxHeight;
    mCapturing = true;
    mWorker->Post([this] { Capture(); });
}

void BrowserTexture::FinishCaptures()
{
    if (mWorker) {
        mWorker->WaitIdle();
    }
    TakeOutcome();
}

void BrowserTexture::TakeOutcome()
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mOutcomeGuard);
        std::swap(failure, mFailure);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BrowserTexture::Capture()
{
    try {
        DrawAndSave();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mOutcomeGuard);
        mFailure = std::current_exception();
    }
    mCapturing = false;
}

void BrowserTexture::DrawAndSave()
{
    ResizeToDocument();
    const int width = mWidth;
    const int height = mHeight;
    Win32::ComPtr<IDispatch> document;
    mBrowser->get_Document(document.ReleaseAndGetAddressOf());

    RECT rectangle;
    SetRect(&rectangle, 0, 0, width, height);
    HBITMAP capture = nullptr;
    if (document && !IsRectEmpty(&rectangle)) {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        capture = CreateCompatibleBitmap(screen, width, height);
        if (memory != nullptr && capture != nullptr) {
            const int state = SaveDC(memory);
            SelectObject(memory, capture);
            const HRESULT drawn = OleDraw(document.Get(), DVASPECT_CONTENT, memory, &rectangle);
            RestoreDC(memory, state);
            if (FAILED(drawn)) {
                DeleteObject(capture);
                capture = nullptr;
            }
        } else if (capture != nullptr) {
            DeleteObject(capture);
            capture = nullptr;
        }
        if (memory != nullptr) {
            DeleteDC(memory);
        }
        ReleaseDC(nullptr, screen);
    }
    // Without a captured page there is nothing to save: the last file stays as it was.
    if (capture == nullptr) {
        return;
    }
    BITMAP info{};
    GetObjectA(capture, int(sizeof(info)), &info);
    if (info.bmBitsPixel < 24) {
        DeleteObject(capture);
        throw Vl::Core::Debug::Exception(
            "Please reset desktop bit depth to at least 24 bit: " + std::to_string(info.bmBitsPixel),
            GetBitmapSignature, SourceFile, 277);
    }
    using Vl::Core::Drawing::PixelFormat;
    Vl::Core::Drawing::Bitmap image(
        width, height, PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x80000000));
    // Only as many bytes as both the image and the captured bitmap hold are copied.
    GetBitmapBits(capture, LONG(image.GetPitch()) * LONG(height), image.GetPixels());
    DeleteObject(capture);
    SaveWhole(image);
}

void BrowserTexture::SaveWhole(const Vl::Core::Drawing::Bitmap& image)
{
    // Written under a fresh name in the same folder (keeping the extension, which sets the
    // format) and renamed over "ie.tga": a reader sees the old picture or the new one, whole.
    // The name is made the file's own by an exclusive create, with the usual permissions.
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = std::string(".") + ImageFile + "." + std::to_string(getpid()) + "." +
                    std::to_string(attempt) + ".tga";
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        throw Vl::Core::Debug::Exception(std::string("Unable to write ") + ImageFile +
                                             ": no temporary file in the working directory",
                                         GetBitmapSignature, SourceFile, 288);
    }
    close(descriptor);
    try {
        image.SaveImage(temporary, 1.0f);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    std::error_code error;
    std::filesystem::rename(temporary, ImageFile, error);
    if (error) {
        std::remove(temporary.c_str());
        throw Vl::Core::Debug::Exception(std::string("Unable to write ") + ImageFile + ": " +
                                             error.message(),
                                         GetBitmapSignature, SourceFile, 288);
    }
}

} // namespace Vl::OrrelWeb
