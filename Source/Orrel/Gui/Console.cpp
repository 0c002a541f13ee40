/*
 * Holds the console's text as a deque of lines, oldest first. PutChar and PutText edit the last
 * line in place while it has room; otherwise they hand the joined text to AddLine, which breaks it
 * into lines of at most MaxChars characters and calls Trim after each appended line. Draw shows
 * the tail of the deque by reusing the inherited Font, setting its text and position once per
 * line.
 */
#include "Orrel/Gui/Console.h"

#include <algorithm>
#include <vector>

namespace Vl::Orrel::Gui {

Console::ConsoleType Console::sConsoleType;

const Vl::Core::Reflection::IType& Console::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sConsoleType;
}

Console::Console() = default;
Console::~Console() = default;

std::size_t Console::MaxChars() const
{
    // Compared as unsigned, as line lengths are.
    const auto max = static_cast<std::size_t>(static_cast<unsigned int>(mMaxCharsInLine));
    // A negative setting has become a huge unsigned value, so -1 allows 4294967295 characters and
    // lines are in effect never broken.
    return max == 0 ? 1 : max;
}

void Console::Trim()
{
    // Only the front line goes: each call follows a single appended line, so one removal brings
    // the count back to Limitation.
    if (mLimitation != 0 && mLines.size() > static_cast<std::size_t>(static_cast<unsigned int>(mLimitation))) {
        mLines.pop_front();
    }
}

std::string& Console::LastLine()
{
    if (mLines.empty()) {
        mLines.emplace_back();
    }
    return mLines.back();
}

void Console::AddLine(std::string line)
{
    const std::size_t max = MaxChars();
    if (line.size() <= max) {
        mLines.push_back(std::move(line));
        Trim();
        return;
    }
    if (!mWordWrap) {
        // Each piece is at most max long, so the recursive call takes the first branch; with max
        // 4, "abcdefghij" gives "abcd", "efgh", "ij".
        for (std::size_t p = 0; p < line.size();) {
            const std::size_t taken = std::min(max, line.size() - p);
            AddLine(line.substr(p, taken));
            p += taken;
        }
        return;
    }

    // Every separator is a token of its own, every run of other characters one token.
    std::vector<std::string> tokens;
    for (char c : line) {
        const bool separator = mSeparators.find(c) != std::string::npos;
        if (separator || tokens.empty() || mSeparators.find(tokens.back().back()) != std::string::npos) {
            tokens.emplace_back(1, c);
        } else {
            tokens.back() += c;
        }
    }
    std::string current;
    // Greedy fill: a token joins the current line while the sum stays within max. With max 8, "ab
    // cd efgh" gives tokens ab, blank, cd, blank, efgh and the lines "ab cd " and "efgh", so
    // separators stay at the ends of lines.
    for (const std::string& token : tokens) {
        if (current.size() + token.size() > max) {
            if (!current.empty()) {
                AddLine(current);
            }
            current = token;
            if (token.size() > max) {
                // Cut the long word into whole pieces; its last piece goes on collecting tokens.
                mWordWrap = false;
                AddLine(current);
                mWordWrap = true;
                current = mLines.back();
                mLines.pop_back();
            }
        } else {
            current += token;
        }
    }
    AddLine(current);
}

void Console::PutChar(char c)
{
    if (c == '\n') {
        mLines.emplace_back();
        Trim();
        return;
    }
    std::string& last = LastLine();
    if (c == '\b') {
        if (!last.empty()) {
            last.pop_back();
        }
        return;
    }
    if (last.size() < MaxChars()) {
        last += c;
        return;
    }
    // The full line is rebuilt with the new character and laid out again, so with word wrap and
    // max 5, "ab cd" plus 'e' becomes "ab " and "cde".
    std::string line = last + c;
    mLines.pop_back();
    AddLine(std::move(line));
}

void Console::PutText(std::string text)
{
    std::string& last = LastLine();
    const std::size_t max = MaxChars();
    if (last.size() + text.size() <= max) {
        last += text;
        return;
    }
    if (!mWordWrap) {
        // The last line can already be longer than max, so room falls to 0 instead of wrapping
        // round.
        const std::size_t room = max > last.size() ? max - last.size() : 0;
        last += text.substr(0, room);
        AddLine(text.substr(room));
        return;
    }
    std::string line = last + text;
    mLines.pop_back();
    AddLine(std::move(line));
}

void Console::Log(int /*code*/, const std::string& /*function*/, const std::string& /*file*/,
                  int /*line*/, const std::string& /*message*/)
{
}

void Console::Draw(IDevice2d* device)
{
    const Vl::Orrel::Rendering::DeviceCaps caps = GetDeviceCaps();
    if (caps.Height <= 0) {
        return;
    }
    // Lines are spaced by the font's pixel Height as a fraction of the screen: Height 16 on 800
    // rows steps 0.02.
    const float step = static_cast<float>(GetHeight()) / static_cast<float>(caps.Height);
    const std::size_t visible = static_cast<std::size_t>(std::max(mMaxVisibleLines, 0));
    const std::size_t first = mLines.size() > visible ? mLines.size() - visible : 0;
    float y = 0.0f;
    for (std::size_t i = first; i < mLines.size(); ++i) {
        SetText(mLines[i]);
        SetPosition(Vl::Core::Math::Vector2<float>(0.0f, y));
        Font::Draw(device);
        y += step;
    }
}

} // namespace Vl::Orrel::Gui
