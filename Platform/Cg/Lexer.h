#pragma once
// Second compile stage: splits preprocessed text into tokens with their line numbers.

#include <string>
#include <vector>

namespace Cg {

enum class TokenKind { Identifier, Number, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;        // identifier, punctuation ("+=", "{") or the number's spelling
    double number = 0.0;     // numbers only
    bool isFloat = false;    // numbers only: written with '.', an exponent or a float suffix
    int line = 0;
};

class Lexer {
public:
    // Throws CompileError on a character that starts no token.
    static std::vector<Token> Run(const std::string& text);
};

} // namespace Cg
