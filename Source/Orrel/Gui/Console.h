#pragma once
// A font item that keeps a list of text lines and draws the most recent of them one below the
// other from the top of the screen. It is also a log device that ignores what it is given.

#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/IConsole.h"

#include "Core/Debug/ILogDevice.h"

#include <cstddef>
#include <deque>
#include <string>

namespace Vl::Orrel::Gui {

// Configuration keys: "MaxCharsInLine" 50, "Limitation" 0 (most lines kept; 0 keeps all),
// "WordWrap" true (break at separators), "Separators" a blank and a tab, "MaxVisibleLines" 50;
// plus those of Font ("Text" and "Position" are overwritten while drawing).
//
// A "MaxCharsInLine" of 0 would make no progress when splitting and is taken as 1. Text put
// before any line exists starts the first line.
class VL_DAG_API Console : public Vl::Core::Debug::ILogDevice, public IConsole, public Font {
    VL_TYPE_DECLARATION(Console)
public:
    Console();
    ~Console() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Draws the last "MaxVisibleLines" lines, oldest at the top of the screen, one "Height" (in
    // back-buffer pixels) apart.
    void Draw(IDevice2d* device) override;

    // --- IConsole
    void PutChar(char c) override;
    void PutText(std::string text) override;

    // --- ILogDevice: log output does not reach the console.
    void Log(int code, const std::string& function, const std::string& file, int line,
             const std::string& message) override;

    // Appends the line, broken into pieces of at most "MaxCharsInLine" characters (at separators
    // with "WordWrap"), and drops the oldest lines beyond "Limitation".
    void AddLine(std::string line);

    const std::deque<std::string>& GetLines() const { return mLines; }

private:
    std::size_t MaxChars() const;
    void Trim();
    std::string& LastLine();

    std::deque<std::string> mLines;
    int mMaxCharsInLine = 50;
    int mLimitation = 0;
    bool mWordWrap = true;
    std::string mSeparators = " \t";
    int mMaxVisibleLines = 50;
};

class Console::ConsoleType : public Vl::Core::Reflection::ClassType<Console, Font> {
public:
    ConsoleType()
    {
        AddProperty("MaxCharsInLine", &Console::mMaxCharsInLine);
        AddProperty("Limitation", &Console::mLimitation);
        AddProperty("WordWrap", &Console::mWordWrap);
        AddProperty("Separators", &Console::mSeparators);
        AddProperty("MaxVisibleLines", &Console::mMaxVisibleLines);
        AddInterface<IConsole>();
    }
};

} // namespace Vl::Orrel::Gui
