/*
 * Checks the line handling of Console: breaking long lines by width and word wrap, the limit on
 * kept lines, editing the last line with PutChar and PutText, and drawing through the fixture's 2D
 * device. MakeConsole builds a console with no device and sets each given property through
 * reflection, so a test states only the properties it cares about. Expected line lists are
 * compared as deques of strings.
 */
#include "Gui/GuiFixture.h"

#include "Orrel/Gui/Console.h"

#include <deque>

using Vl::Orrel::Gui::Console;
using Lines = std::deque<std::string>;

class ConsoleTest : public GuiFixture {
protected:
    // A console without a device or font file: line handling needs neither.
    boost::intrusive_ptr<Console> MakeConsole(const Properties& properties)
    {
        boost::intrusive_ptr<Console> console(new Console());
        // SetProperty receives its target object as a boost::any that holds an IObject pointer.
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(console.get()));
        for (const auto& property : properties) {
            // The properties are applied in the order the list gives them.
            console->GetType().SetProperty(self, property.first, property.second);
        }
        return console;
    }
};

TEST_F(ConsoleTest, LongLinesAreBrokenAtSeparatorsOrAtTheWidth)
{
    struct Case {
        int width;
        bool wrap;
        std::string line;
        Lines expected;
    };
    // For "hello world" at width 8, the break falls after the space and gives "hello " and
    // "world". For "abcdefghij k" at width 4 there is no space in the first four characters, so
    // the line is cut at the width, and "ij k" then fits. The tab case expects "ab\tcd", which
    // shows that the tab is not taken as a break point there.
    const Case cases[] = {
        {8, true, "hello world", {"hello ", "world"}},
        {4, true, "abcdefghij k", {"abcd", "efgh", "ij k"}},
        {4, false, "abcdefghij", {"abcd", "efgh", "ij"}},
        {5, true, "ab\tcd ef", {"ab\tcd", " ef"}},
        {0, false, "abc", {"a", "b", "c"}}, // a width of 0 is taken as 1
    };
    for (const Case& c : cases) {
        auto console = MakeConsole({{"MaxCharsInLine", boost::any(c.width)},
                                    {"WordWrap", boost::any(c.wrap)}});
        console->AddLine(c.line);
        EXPECT_EQ(console->GetLines(), c.expected) << c.line;
    }
}

TEST_F(ConsoleTest, LimitationKeepsTheNewestLines)
{
    // With a limitation of 3, only the newest three of the five lines are kept, while the default
    // console keeps all five.
    auto limited = MakeConsole({{"Limitation", boost::any(3)}});
    auto unlimited = MakeConsole({});
    for (const char* line : {"1", "2", "3", "4", "5"}) {
        limited->AddLine(line);
        unlimited->AddLine(line);
    }
    EXPECT_EQ(limited->GetLines(), Lines({"3", "4", "5"}));
    EXPECT_EQ(unlimited->GetLines().size(), 5u);
    // A newline starts an empty line, which pushes out "3" and keeps the count at three.
    limited->PutChar('\n');
    EXPECT_EQ(limited->GetLines(), Lines({"4", "5", ""}));
}

TEST_F(ConsoleTest, PutCharAndPutTextEditTheLastLine)
{
    auto console = MakeConsole({{"MaxCharsInLine", boost::any(4)}});
    // Before any line exists, text starts the first one.
    console->PutChar('x');
    console->PutChar('\n');
    console->PutChar('a');
    console->PutChar('b');
    EXPECT_EQ(console->GetLines(), Lines({"x", "ab"}));
    // Each backspace removes the last character of the last line. The third backspace meets an
    // empty line and leaves it, without joining it to "x".
    console->PutChar('\b');
    console->PutChar('\b');
    console->PutChar('\b'); // nothing left to remove
    EXPECT_EQ(console->GetLines(), Lines({"x", ""}));

    console->PutText("abc");
    console->PutChar('d');
    console->PutChar('e'); // the line is full: wrapped
    EXPECT_EQ(console->GetLines(), Lines({"x", "abcd", "e"}));
    // The last line becomes "efg hi", which is six characters and so longer than 4; word wrap
    // breaks it after the space into "efg " and "hi".
    console->PutText("fg hi");
    EXPECT_EQ(console->GetLines(), Lines({"x", "abcd", "efg ", "hi"}));

    // With word wrap off, PutText appends to the last line, and "abcdefghij" is then cut every
    // four characters.
    auto cut = MakeConsole({{"MaxCharsInLine", boost::any(4)}, {"WordWrap", boost::any(false)}});
    cut->PutText("ab");
    cut->PutText("cdefghij");
    EXPECT_EQ(cut->GetLines(), Lines({"abcd", "efgh", "ij"}));
}

TEST_F(ConsoleTest, DrawsTheLastVisibleLinesFromTheTop)
{
    // Unlike the other consoles, this one gets a font, a height of 12 and a 2D device binding, so
    // that it is drawn during Render.
    auto console = MakeConsole({{"Font", boost::any(std::string(
                                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))},
                                {"Height", boost::any(12)},
                                {"Device2d", Id("Device2d")}});
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Console");
    console->Configure(chunk, false);
    for (int i = 1; i <= 60; ++i) {
        console->AddLine(std::to_string(i));
    }
    // Log output does not reach the console.
    console->Log(1, "f", "file", 1, "message");
    // The calls are cleared so that the draw count below covers only this Render.
    mDevice->ClearCalls();

    mDevice2d->Render();

    // Lines 11 to 60, two characters each.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 100u);
    EXPECT_EQ(console->GetText(), "60");
    // The last drawn line sits 49 line heights below the top: 49 * 12 / 600 = 0.98 of the screen
    // height.
    EXPECT_NEAR(console->GetTextPosition().y, 49 * 12.0f / 600, 1e-5f);
    // Drawing only the last 50 lines does not drop the older ones from storage.
    EXPECT_EQ(console->GetLines().size(), 60u);
}
