#pragma once
// First compile stage: removes comments, runs the directives (#define with and without arguments,
// #undef, #if, #ifdef, #ifndef, #elif, #else, #endif, #error; #pragma and #line are ignored) and
// expands macros. The output has exactly as many lines as the input, each output line coming from
// the input line of the same number, so later stages report lines of the original text.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Cg {

class Preprocessor {
public:
    // Defines an object-like macro before Run ("-DNAME=value" options of the compiler).
    void Define(const std::string& name, const std::string& body);

    // Throws CompileError with the line of the offending directive or macro call.
    std::string Run(const std::string& source);

private:
    struct Macro {
        bool functionLike = false;
        std::vector<std::string> params;
        std::string body;
    };

    static std::string StripComments(const std::string& source, int& unterminatedLine);
    void Directive(const std::string& text, int line);
    std::string Expand(const std::string& text, const std::set<std::string>& hidden, int line);
    long EvaluateCondition(const std::string& expression, int line);
    bool Active() const;

    struct Conditional {
        bool parentActive;
        bool taken;        // some branch of this #if was already chosen
        bool active;       // the current branch is chosen
        bool seenElse;
        int line;
    };

    std::map<std::string, Macro> mMacros;
    std::vector<Conditional> mConditionals;
};

} // namespace Cg
