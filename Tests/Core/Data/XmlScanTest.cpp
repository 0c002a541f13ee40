#include "Core/Data/XmlScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Vl::Core::Data::XmlScan;

// A run of character data reads the same whether its bytes are taken sixteen at a time or one by
// one: texts of every length around the block size, with every kind of byte at every place.
TEST(XmlScanTest, TextRunsReadAsByteByByte)
{
    const char kinds[] = {' ', '\n', '\t', '\r', 'a', '&', '<', '>'};
    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text(next() % 50, ' ');
        // Mostly one kind of byte, so that long runs of whitespace and of letters come up too.
        const char common = kinds[next() % 5];
        for (char& c : text) {
            c = next() % 4 == 0 ? kinds[next() % sizeof(kinds)] : common;
        }
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        TextRun expected;
        const char* at = begin;
        for (; at < end && *at != '<'; ++at) {
            expected.lineEnds += *at == '\n' ? 1 : 0;
            expected.reference = expected.reference || *at == '&';
            expected.blank = expected.blank && IsSpace(*at);
        }
        const TextRun run = ScanText(begin, end);
        ASSERT_EQ(run.stop - begin, at - begin) << text;
        ASSERT_EQ(run.lineEnds, expected.lineEnds) << text;
        ASSERT_EQ(run.reference, expected.reference) << text;
        ASSERT_EQ(run.blank, expected.blank) << text;
    }
}

// Names stop at the first byte no name holds; every byte of a multi-byte character is a name byte.
TEST(XmlScanTest, NamesStopAtTheFirstByteNoNameHolds)
{
    const struct {
        std::string text;
        std::size_t length;
        bool underscore;
    } cases[] = {
        {"Element>", 7, false},    {"a_x3A_b c", 7, true}, {"x.y-z:1/", 7, false},
        {"\xC3\xA9t\xC3\xA9=", 5, false}, {"=", 0, false},      {"_", 1, true},
    };
    for (const auto& c : cases) {
        unsigned classes = 0;
        const char* const end = SkipName(c.text.data(), c.text.data() + c.text.size(), classes);
        EXPECT_EQ(std::size_t(end - c.text.data()), c.length) << c.text;
        EXPECT_EQ((classes & UnderscoreByte) != 0, c.underscore) << c.text;
    }
}
