/*
 * Holds the clipboard as one process-wide string, empty at first use; copying replaces it and
 * reading answers a copy.
 */
#include "Core/Gui/Clipboard.h"

namespace Vl::Core::Gui {

namespace {

std::string& ClipboardText()
{
    static std::string text;
    return text;
}

} // namespace

void CopyToClipboard(const std::string& text)
{
    ClipboardText() = text;
}

std::string GetClipboardText()
{
    return ClipboardText();
}

} // namespace Vl::Core::Gui
