/*
 * Checks the preprocessor on a table of sources. Each output is compared with the expected text
 * after runs of spaces are collapsed, and must keep exactly one line per source line plus a final
 * newline, so directives and comments leave blank lines in place. A second test runs malformed
 * sources and expects a CompileError whose message begins with the line number of the offending
 * directive or text.
 */
#include "Cg/Preprocessor.h"

#include "Cg/CompileError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Output with runs of spaces collapsed, so the cases read naturally.
std::string Squeeze(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Drops spaces at the start of a line and after another space; for example, "  a   b \n"
        // becomes "a b\n".
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) {
            continue;
        }
        // A space left just before a newline is removed too.
        if (c == '\n' && !out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        out += c;
    }
    return out;
}

struct Case {
    const char* name;
    const char* source;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PreprocessorTable : public testing::TestWithParam<Case> {};

TEST_P(PreprocessorTable, ExpandsAndKeepsLines)
{
    Cg::Preprocessor p;
    const std::string out = p.Run(GetParam().source);
    EXPECT_EQ(Squeeze(out), GetParam().expected);
    // The output has one more newline than the source because every output line, including the
    // last, ends with a newline.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'),
              std::count_if(GetParam().source, GetParam().source + std::string(GetParam().source).size(),
                            [](char c) { return c == '\n'; }) + 1);
}

const Case Cases[] = {
    {"Comments", "a // x\nb /* y\nz */ c", "a\nb\nc\n"},
    {"ObjectMacro", "#define N 4\nfloat v[N];", "\nfloat v[4];\n"},
    {"FunctionMacroNested", "#define SQ(x) ((x)*(x))\n#define TWO 2\nSQ(TWO + 1)",
     "\n\n((2 + 1)*(2 + 1))\n"},
    {"NumbersAreNotExpanded", "#define f 9\n1.0f + f", "\n1.0f + 9\n"},
    {"SelfReferenceStops", "#define X X + 1\nX", "\nX + 1\n"},
    {"IfElifElse", "#define A 2\n#if A > 3\none\n#elif A == 2\ntwo\n#else\nthree\n#endif",
     "\n\n\n\ntwo\n\n\n\n"},
    {"IfdefIfndefUndef", "#define A\n#ifdef A\nyes\n#endif\n#undef A\n#ifndef A\nagain\n#endif",
     "\n\nyes\n\n\n\nagain\n\n"},
    {"NestedSkippedBranch", "#if 0\n#if 1\nno\n#else\nno\n#endif\n#else\nyes\n#endif",
     "\n\n\n\n\n\n\nyes\n\n"},
    {"ContinuedDefine", "#define ADD(a, b) \\\n (a + b)\nADD(1, 2)", "\n\n(1 + 2)\n"},
};

INSTANTIATE_TEST_SUITE_P(Texts, PreprocessorTable, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreprocessorTest, ErrorsCarryTheLineOfTheDirective)
{
    // Each message is the line number in parentheses, then "error:" and the description; an
    // unterminated comment reports the line where the source ends.
    const struct { const char* source; const char* message; } Errors[] = {
        {"a\n#else\n", "(2): error: #else without #if"},
        {"a\n/* open", "(2): error: unterminated comment"},
        {"#if 1\n#else\n#else\n#endif", "(3): error: #else after #else"},
        {"\n\n#error stop here", "(3): error: #error stop here"},
        {"#if (1\n#endif", "(1): error: invalid #if expression"},
        {"#define F(a) a\nF(1", "(2): error: unterminated call of macro 'F'"},
        {"#include \"x.cg\"", "(1): error: #include is not supported"},
    };
    for (const auto& e : Errors) {
        Cg::Preprocessor p;
        try {
            p.Run(e.source);
            // Records the failure and goes on to the next source.
            ADD_FAILURE() << "no error for: " << e.source;
        } catch (const Cg::CompileError& error) {
            EXPECT_STREQ(error.what(), e.message);
        }
    }
}

} // namespace
