/*
 * Turns source text into a vector of tokens: identifiers, numbers and punctuation, each stamped
 * with the line it starts on, and always one End token last. Newlines advance the line count and
 * other whitespace is skipped. Numbers are parsed with the C library and may carry letter
 * suffixes. Any character that starts no token, or a bad number suffix, throws CompileError with
 * the current line.
 */
#include "Cg/Lexer.h"

#include "Cg/CompileError.h"

#include <cctype>
#include <cstdlib>

namespace Cg {

namespace {

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The first entry that matches wins, so longer punctuation comes before its prefixes: "a<<=b"
// yields "<<=", not "<<" then "=".
const char* const Puncts[] = {
    "<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "==", "!=", "<=", ">=", "&&", "||",
    "<<", ">>", "&=", "|=", "^=", "+", "-", "*", "/", "%", "=", "<", ">", "!", "~", "&", "|",
    "^", "?", ":", ";", ",", ".", "(", ")", "[", "]", "{", "}"};

} // namespace

std::vector<Token> Lexer::Run(const std::string& text)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // This is tested before the whitespace skip because isspace also accepts '\n', which would
        // lose the line count.
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.line = line;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t e = i;
            while (e < text.size() && IsIdentChar(text[e])) {
                ++e;
            }
            t.kind = TokenKind::Identifier;
            t.text = text.substr(i, e - i);
            i = e;
            tokens.push_back(t);
            continue;
        }
        const bool digitStart = std::isdigit(static_cast<unsigned char>(c)) != 0;
        // ".5" starts a number, but a '.' not followed by a digit falls through to punctuation.
        if (digitStart || (c == '.' && i + 1 < text.size() &&
                           std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            t.kind = TokenKind::Number;
            const char* begin = text.c_str() + i;
            char* end = nullptr;
            const bool hex = c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
            if (hex) {
                // Hex literals are always integral: "0x1F" gives 31 with isFloat left false.
                t.number = double(std::strtoul(begin, &end, 16));
            } else {
                t.number = std::strtod(begin, &end);
                // Only the part strtod consumed is scanned: "1e3" is a float 1000, while "12"
                // stays integral.
                for (const char* p = begin; p < end; ++p) {
                    if (*p == '.' || *p == 'e' || *p == 'E') {
                        t.isFloat = true;
                    }
                }
            }
            size_t e = i + size_t(end - begin);
            // Suffixes: f, h, x (fixed) make a float; u, l stay integral.
            while (e < text.size() && IsIdentChar(text[e])) {
                // For example, "2.0f" and "3h" become floats and "7ul" stays integral, while "3z"
                // throws naming "3z".
                const char s = char(std::tolower(static_cast<unsigned char>(text[e])));
                if (s == 'f' || s == 'h' || s == 'x') {
                    t.isFloat = true;
                } else if (s != 'u' && s != 'l') {
                    throw CompileError(line, "invalid number '" + text.substr(i, e - i + 1) + "'");
                }
                ++e;
            }
            t.text = text.substr(i, e - i);
            i = e;
            tokens.push_back(t);
            continue;
        }
        bool matched = false;
        for (const char* p : Puncts) {
            const std::string punct = p;
            if (text.compare(i, punct.size(), punct) == 0) {
                t.kind = TokenKind::Punct;
                t.text = punct;
                i += punct.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            throw CompileError(line, std::string("unexpected character '") + c + "'");
        }
        tokens.push_back(t);
    }
    // The End token takes the last line so errors at end of input point somewhere sensible.
    Token end;
    end.kind = TokenKind::End;
    end.line = line;
    tokens.push_back(end);
    return tokens;
}

} // namespace Cg
