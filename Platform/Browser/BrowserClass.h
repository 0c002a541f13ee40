#pragma once
// The browser application class in the COM class registry. Loading the library registers it
// over headless Chromium; tests register it over a page source of their own.

#include "Browser/IPageSource.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace Browser {

using PageSourceMaker = std::function<std::unique_ptr<IPageSource>()>;

// Registers CLSID_InternetExplorer: each object made opens its pages through a new source from
// maker. Replaces an earlier registration.
void RegisterBrowserClass(PageSourceMaker maker);
// The same over headless Chromium at its standard place, or at the path given, each answer of
// the browser awaited for at most the timeout given (10 seconds).
void RegisterChromiumBrowserClass();
void RegisterChromiumBrowserClass(const std::string& executable,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace Browser
