#pragma once
// The clipboard of a headless host: it keeps the last text copied.

#include <string>

namespace Vl::Core::Gui {

void CopyToClipboard(const std::string& text);
// The last text copied; "" before any.
std::string GetClipboardText();

} // namespace Vl::Core::Gui
