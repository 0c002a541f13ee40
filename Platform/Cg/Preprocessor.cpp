/*
 * Implements the preprocessor: Run first calls StripComments, which keeps every newline, then
 * splits the text into lines and joins backslash-continued ones. Lines starting with '#' go to
 * Directive, which updates the macro table and a stack of Conditional records. Other lines go
 * through Expand, but only while Active() says every enclosing branch is chosen. #if and #elif
 * reach EvaluateCondition, which resolves defined, expands macros, turns leftover identifiers into
 * 0 and passes the numbers to ConditionParser. Run reads the same macro table that Define fills,
 * so Define calls must come before Run.
 */
#include "Cg/Preprocessor.h"

#include "Cg/CompileError.h"

#include <cctype>
#include <cstring>
#include <cstdlib>

namespace Cg {

namespace {

// Bounds how many macro names Expand may hide at once, which is the depth of nested expansions:
// each nested expansion adds one name, and passing the bound throws a CompileError.
constexpr int MaxExpansionDepth = 64;

// The unsigned char cast keeps std::isalpha and std::isalnum defined for bytes above 127 where
// char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Strips spaces, tabs and carriage returns from both ends. An empty string, or one made only of
// those characters, gives an empty string.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return std::string();
    }
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Limits the nesting of Unary calls in one #if expression; ConditionParser's Nesting guard checks
// it, and each '(' or prefix operator adds one level.
constexpr int MaxConditionDepth = 200;

// Integer arithmetic of #if wraps around instead of overflowing.
unsigned long ToUnsigned(long v)
{
    // Conversion to unsigned is defined modulo 2^N, so +, - and * done on these values cannot
    // overflow.
    return static_cast<unsigned long>(v);
}

// memcpy takes the bits of the unsigned result back as a long. For example, ULONG_MAX, the wrapped
// result of 0 - 1, comes back as -1.
long Wrap(unsigned long v)
{
    long out;
    std::memcpy(&out, &v, sizeof(out));
    return out;
}

// Recursive-descent evaluator of #if expressions over integers (identifiers already replaced).
class ConditionParser {
public:
    // Keeps a reference to text, so the string must outlive the parser; line is used only in the
    // errors it throws.
    ConditionParser(const std::string& text, int line) : mText(text), mLine(line) {}

    // Precedence rises through Or, And, Equality, Relation, Sum, Product and Unary, and
    // comparisons and logical operators give 0 or 1. Anything left after the top-level expression
    // fails, such as the stray ')' in "1)".
    long Parse()
    {
        long v = Or();
        Skip();
        if (mPos != mText.size()) {
            Fail();
        }
        return v;
    }

private:
    void Skip()
    {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos]))) {
            ++mPos;
        }
    }
    // Returns false and consumes nothing when op does not match, so callers can try several
    // operators in turn, the longer ones first.
    bool Eat(const char* op)
    {
        Skip();
        const std::string o = op;
        if (mText.compare(mPos, o.size(), o) == 0) {
            // Do not take "<" out of "<=" or "&" out of "&&".
            if (o.size() == 1 && mPos + 1 < mText.size()) {
                const char next = mText[mPos + 1];
                if ((o == "<" || o == ">" || o == "!" || o == "=") && next == '=') {
                    return false;
                }
                if ((o == "&" && next == '&') || (o == "|" && next == '|')) {
                    return false;
                }
            }
            mPos += o.size();
            return true;
        }
        return false;
    }
    // Every syntax error in the expression gives the same message at the directive's line.
    [[noreturn]] void Fail() { throw CompileError(mLine, "invalid #if expression"); }

    // Both sides are parsed and evaluated before they are combined, so an error on the right, such
    // as division by zero, is reported even when the left side already decides the result.
    long Or()
    {
        long v = And();
        while (Eat("||")) {
            long r = And();
            v = (v || r) ? 1 : 0;
        }
        return v;
    }
    long And()
    {
        long v = Equality();
        while (Eat("&&")) {
            long r = Equality();
            v = (v && r) ? 1 : 0;
        }
        return v;
    }
    // A comparison yields a bool that becomes 0 or 1. Chains associate left, so "1 == 1 == 1" is
    // (1 == 1) == 1, which is 1.
    long Equality()
    {
        long v = Relation();
        for (;;) {
            if (Eat("==")) {
                v = v == Relation();
            } else if (Eat("!=")) {
                v = v != Relation();
            } else {
                return v;
            }
        }
    }
    // The two-character comparisons are tried first. Eat also refuses "<" when '=' follows, so a
    // "<=" is never read as "<".
    long Relation()
    {
        long v = Sum();
        for (;;) {
            if (Eat("<=")) {
                v = v <= Sum();
            } else if (Eat(">=")) {
                v = v >= Sum();
            } else if (Eat("<")) {
                v = v < Sum();
            } else if (Eat(">")) {
                v = v > Sum();
            } else {
                return v;
            }
        }
    }
    // Example: LONG_MAX + 1 wraps to LONG_MIN instead of being undefined behaviour.
    long Sum()
    {
        long v = Product();
        for (;;) {
            if (Eat("+")) {
                v = Wrap(ToUnsigned(v) + ToUnsigned(Product()));
            } else if (Eat("-")) {
                v = Wrap(ToUnsigned(v) - ToUnsigned(Product()));
            } else {
                return v;
            }
        }
    }
    long Product()
    {
        long v = Unary();
        for (;;) {
            if (Eat("*")) {
                v = Wrap(ToUnsigned(v) * ToUnsigned(Unary()));
            } else if (Eat("/") || Eat("%")) {
                // Eat has already moved past the operator, so the character just before mPos tells
                // '/' from '%'.
                const bool div = mText[mPos - 1] == '/';
                long r = Unary();
                if (r == 0) {
                    throw CompileError(mLine, "division by zero in #if expression");
                }
                // A divisor of -1 is handled without dividing: v / -1 is the wrapped negation, so
                // LONG_MIN / -1 gives LONG_MIN, and v % -1 is always 0.
                if (r == -1) {
                    v = div ? Wrap(0 - ToUnsigned(v)) : 0; // LONG_MIN / -1 overflows
                } else {
                    // C++ division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                    v = div ? v / r : v % r;
                }
            } else {
                return v;
            }
        }
    }
    // Prefix operators recurse into Unary, so "- -1" is -(-1) = 1 and "!!5" is 1, while '('
    // restarts at Or.
    long Unary()
    {
        // Operators and parentheses nest through this call; bound them before the stack.
        struct Nesting {
            // RAII guard: the counter rises on entry and falls on every exit, including when a
            // CompileError propagates, so mDepth always equals the current nesting.
            explicit Nesting(ConditionParser& p) : parser(p)
            {
                if (++parser.mDepth > MaxConditionDepth) {
                    throw CompileError(parser.mLine, "#if expression nested too deeply");
                }
            }
            ~Nesting() { --parser.mDepth; }
            ConditionParser& parser;
        } nesting(*this);
        if (Eat("!")) {
            return !Unary();
        }
        if (Eat("-")) {
            return Wrap(0 - ToUnsigned(Unary()));
        }
        if (Eat("+")) {
            return Unary();
        }
        if (Eat("(")) {
            long v = Or();
            if (!Eat(")")) {
                Fail();
            }
            return v;
        }
        Skip();
        // strtol with base 0 reads decimal, 0x hexadecimal and leading-0 octal, so "010" is 8 and
        // "0x10" is 16.
        if (mPos < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mPos]))) {
            char* end = nullptr;
            long v = std::strtol(mText.c_str() + mPos, &end, 0);
            // end points at the first character strtol did not use; it has used at least the
            // leading digit.
            mPos = size_t(end - mText.c_str());
            while (mPos < mText.size() && IsIdentChar(mText[mPos])) {
                ++mPos; // integer suffixes such as 1L
            }
            return v;
        }
        // No operand was found here, for example in empty parentheses or after a trailing operator
        // as in "1 +".
        Fail();
    }

    const std::string& mText;
    int mLine;
    size_t mPos = 0;
    int mDepth = 0;
};

} // namespace

// Creates an object-like macro. A later Define or #define of the same name replaces it.
void Preprocessor::Define(const std::string& name, const std::string& body)
{
    Macro m;
    m.body = body;
    mMacros[name] = m;
}

std::string Preprocessor::StripComments(const std::string& source, int& unterminatedLine)
{
    std::string out;
    out.reserve(source.size());
    int line = 1;
    unterminatedLine = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // A // at the very end of the text, with no newline after it, simply ends the output.
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
            if (i < source.size()) {
                out += '\n';
                ++line;
            }
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const int start = line;
            i += 2;
            while (i < source.size() && !(source[i] == '*' && i + 1 < source.size() &&
                                          source[i + 1] == '/')) {
                if (source[i] == '\n') {
                    out += '\n';
                    ++line;
                }
                ++i;
            }
            if (i >= source.size()) {
                unterminatedLine = start;
                return out;
            }
            ++i; // the closing '/'
            out += ' ';
            continue;
        }
        if (c == '\n') {
            ++line;
        }
        out += c;
    }
    return out;
}

// True at top level; otherwise it follows the innermost conditional, whose active flag already
// includes every enclosing branch through parentActive.
bool Preprocessor::Active() const
{
    return mConditionals.empty() || mConditionals.back().active;
}

std::string Preprocessor::Run(const std::string& source)
{
    int unterminated = 0;
    const std::string text = StripComments(source, unterminated);
    if (unterminated != 0) {
        throw CompileError(unterminated, "unterminated comment");
    }

    // Split into lines; a directive continued with a backslash takes the following lines, which
    // stay in the output as empty lines so that numbering is kept.
    std::vector<std::string> lines;
    // Every newline starts a new entry, so N newlines give N + 1 entries, the last one empty when
    // the text ends in '\n'.
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // For a joined line this is the number of its first physical line, so errors in it point
        // there.
        const int line = int(i) + 1;
        std::string current = lines[i];
        int joined = 0;
        // Any line whose trimmed text ends in a backslash is joined with the next one, directive
        // or not, and the last line is never joined. Example: "#define A 1 \" followed by "+ 2"
        // becomes "#define A 1  + 2".
        while (!current.empty() && Trim(current).size() > 0 && Trim(current).back() == '\\' &&
               i + 1 < lines.size()) {
            std::string t = current;
            t.erase(t.find_last_of('\\'));
            current = t + " " + lines[++i];
            ++joined;
        }
        const std::string trimmed = Trim(current);
        // Directives are handled even inside skipped branches, because Directive must still track
        // #if nesting; they never produce output text.
        if (!trimmed.empty() && trimmed[0] == '#') {
            Directive(trimmed.substr(1), line);
        } else if (Active()) {
            out += Expand(current, {}, line);
        }
        // One newline for the line itself and one for each joined line keep the output's line
        // count equal to the input's.
        out += '\n';
        for (int j = 0; j < joined; ++j) {
            out += '\n';
        }
    }
    // The innermost conditional that is still open is reported.
    if (!mConditionals.empty()) {
        throw CompileError(mConditionals.back().line, "#if without #endif");
    }
    return out;
}

// The directive name is the identifier after '#' and optional white space, and rest is the trimmed
// remainder; a lone '#' gives an empty name.
void Preprocessor::Directive(const std::string& text, int line)
{
    size_t p = 0;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) {
        ++p;
    }
    size_t e = p;
    while (e < text.size() && IsIdentChar(text[e])) {
        ++e;
    }
    const std::string name = text.substr(p, e - p);
    const std::string rest = Trim(text.substr(e));

    // Takes the leading identifier of s and throws when s does not start with one. Whatever
    // follows it is ignored by #ifdef, #ifndef and #undef.
    auto firstIdent = [&](const std::string& s) {
        size_t q = 0;
        while (q < s.size() && IsIdentChar(s[q])) {
            ++q;
        }
        if (q == 0 || !IsIdentStart(s[0])) {
            throw CompileError(line, "#" + name + " needs a macro name");
        }
        return s.substr(0, q);
    };

    // A conditional inside a skipped branch is still pushed so that its #endif matches, but its
    // condition is not evaluated, so errors in it are not reported.
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Conditional c;
        c.parentActive = Active();
        c.seenElse = false;
        c.line = line;
        bool value = false;
        if (c.parentActive) {
            if (name == "if") {
                value = EvaluateCondition(rest, line) != 0;
            } else {
                const bool defined = mMacros.count(firstIdent(rest)) != 0;
                value = name == "ifdef" ? defined : !defined;
            }
        }
        // taken records that a branch of this group has been chosen, so no later #elif or #else of
        // the same group is chosen.
        c.active = c.parentActive && value;
        c.taken = c.active;
        mConditionals.push_back(c);
        return;
    }
    // Example under an active parent, for #if 0 then #elif 1 then #else: the #if leaves active and
    // taken false, the #elif makes both true, and the #else gets active = !taken = false.
    if (name == "elif" || name == "else" || name == "endif") {
        if (mConditionals.empty()) {
            throw CompileError(line, "#" + name + " without #if");
        }
        Conditional& c = mConditionals.back();
        if (name == "endif") {
            mConditionals.pop_back();
            return;
        }
        if (c.seenElse) {
            throw CompileError(line, "#" + name + " after #else");
        }
        if (name == "else") {
            c.seenElse = true;
            c.active = c.parentActive && !c.taken;
        } else {
            // The && chain evaluates the expression only when the parent is active and no branch
            // has been taken yet, so a skipped #elif may hold an invalid expression.
            c.active = c.parentActive && !c.taken && EvaluateCondition(rest, line) != 0;
        }
        c.taken = c.taken || c.active;
        return;
    }
    if (!Active()) {
        return; // other directives in a skipped branch are not looked at
    }
    if (name == "define") {
        const std::string macroName = firstIdent(rest);
        Macro m;
        size_t q = macroName.size();
        // There is a parameter list only when '(' follows the name directly: "#define F (x)" is an
        // object-like macro whose body is "(x)".
        if (q < rest.size() && rest[q] == '(') {
            m.functionLike = true;
            size_t close = rest.find(')', q);
            if (close == std::string::npos) {
                throw CompileError(line, "missing ')' in macro parameter list");
            }
            // Parameters are the trimmed, comma-separated words before the first ')'. "()" gives
            // none, and an empty entry, as in "(a,)", throws.
            std::string params = rest.substr(q + 1, close - q - 1);
            size_t s = 0;
            while (!Trim(params).empty()) {
                size_t comma = params.find(',', s);
                std::string param = Trim(params.substr(s, comma == std::string::npos
                                                              ? std::string::npos
                                                              : comma - s));
                if (param.empty() || !IsIdentStart(param[0])) {
                    throw CompileError(line, "invalid macro parameter in '" + macroName + "'");
                }
                m.params.push_back(param);
                if (comma == std::string::npos) {
                    break;
                }
                s = comma + 1;
            }
            // The body is the trimmed text after ')'; redefining a name replaces the old macro
            // without comparing the two.
            m.body = Trim(rest.substr(close + 1));
        } else {
            m.body = Trim(rest.substr(q));
        }
        mMacros[macroName] = m;
    } else if (name == "undef") {
        // Undefining a name that is not defined does nothing.
        mMacros.erase(firstIdent(rest));
    } else if (name == "error") {
        // The message carries the rest of the line, with comments already removed.
        throw CompileError(line, "#error " + rest);
    } else if (name == "pragma" || name == "line" || name.empty()) {
        // Not needed by the engine's programs; ignored as a compiler may.
    } else if (name == "include") {
        throw CompileError(line, "#include is not supported");
    } else {
        throw CompileError(line, "unknown directive '#" + name + "'");
    }
}

// Works in three passes. First, defined operators become " 1 " or " 0 ". Next, the result is
// expanded like a normal line. Last, every identifier still left becomes " 0 ". Example with A
// defined as 3 and B undefined: "defined(A) && A > B" becomes " 1  && A > B", then " 1  && 3 > B",
// then " 1  && 3 >  0 ", which parses to 1.
long Preprocessor::EvaluateCondition(const std::string& expression, int line)
{
    // Replace defined(X) and defined X first, so that X is not expanded.
    std::string text;
    for (size_t i = 0; i < expression.size();) {
        if (IsIdentStart(expression[i])) {
            size_t e = i;
            while (e < expression.size() && IsIdentChar(expression[e])) {
                ++e;
            }
            const std::string word = expression.substr(i, e - i);
            if (word == "defined") {
                size_t q = e;
                while (q < expression.size() && std::isspace(static_cast<unsigned char>(expression[q]))) {
                    ++q;
                }
                // Both "defined X" and "defined(X)" are accepted, with white space allowed around
                // the name.
                const bool paren = q < expression.size() && expression[q] == '(';
                if (paren) {
                    ++q;
                }
                while (q < expression.size() && std::isspace(static_cast<unsigned char>(expression[q]))) {
                    ++q;
                }
                size_t ne = q;
                while (ne < expression.size() && IsIdentChar(expression[ne])) {
                    ++ne;
                }
                if (ne == q) {
                    throw CompileError(line, "'defined' needs a macro name");
                }
                text += mMacros.count(expression.substr(q, ne - q)) ? " 1 " : " 0 ";
                q = ne;
                if (paren) {
                    while (q < expression.size() && std::isspace(static_cast<unsigned char>(expression[q]))) {
                        ++q;
                    }
                    if (q >= expression.size() || expression[q] != ')') {
                        throw CompileError(line, "missing ')' after 'defined'");
                    }
                    ++q;
                }
                i = q;
                continue;
            }
            // Whole words are skipped at once, so "undefined" or "xdefined" never matches defined;
            // they pass to Expand unchanged.
            text += word;
            i = e;
            continue;
        }
        text += expression[i++];
    }
    std::string expanded = Expand(text, {}, line);
    // Identifiers left after expansion count as 0, as in C.
    std::string numeric;
    for (size_t i = 0; i < expanded.size();) {
        if (IsIdentStart(expanded[i])) {
            while (i < expanded.size() && IsIdentChar(expanded[i])) {
                ++i;
            }
            numeric += " 0 ";
            continue;
        }
        // A number keeps its identifier characters, such as hexadecimal digits or an L suffix, so
        // they are not turned into 0; ConditionParser later skips the suffix.
        if (std::isdigit(static_cast<unsigned char>(expanded[i]))) {
            while (i < expanded.size() && IsIdentChar(expanded[i])) {
                numeric += expanded[i++];
            }
            continue;
        }
        numeric += expanded[i++];
    }
    // An expression that is empty after all passes, as in "#if" alone, gets its own message.
    if (Trim(numeric).empty()) {
        throw CompileError(line, "#if without an expression");
    }
    return ConditionParser(numeric, line).Parse();
}

// Copies text in one scan, replacing each macro name with its expanded body. hidden holds the
// macros being expanded around this call, and a name in it is copied as it stands, so with
// "#define X X + 1", X expands to "X + 1" instead of looping.
std::string Preprocessor::Expand(const std::string& text, const std::set<std::string>& hidden,
                                 int line)
{
    if (hidden.size() > size_t(MaxExpansionDepth)) {
        throw CompileError(line, "macro expansion too deep");
    }
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A leading '.' covers numbers like ".5". A '-' or '+' belongs to the number only right
        // after e or E.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A number with its suffixes ("1.0f", "2e-3h") is one unit: no macro inside it.
            while (i < text.size() && (IsIdentChar(text[i]) || text[i] == '.' ||
                                       ((text[i] == '-' || text[i] == '+') &&
                                        (text[i - 1] == 'e' || text[i - 1] == 'E')))) {
                out += text[i++];
            }
            continue;
        }
        if (!IsIdentStart(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t e = i;
        while (e < text.size() && IsIdentChar(text[e])) {
            ++e;
        }
        const std::string word = text.substr(i, e - i);
        auto found = mMacros.find(word);
        if (found == mMacros.end() || hidden.count(word)) {
            out += word;
            i = e;
            continue;
        }
        const Macro& macro = found->second;
        std::set<std::string> inner = hidden;
        inner.insert(word);
        // The object-like body is rescanned with this macro hidden, so other macros inside it
        // expand too.
        if (!macro.functionLike) {
            out += Expand(macro.body, inner, line);
            i = e;
            continue;
        }
        size_t q = e;
        while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) {
            ++q;
        }
        if (q >= text.size() || text[q] != '(') {
            out += word; // a function-like macro name without arguments is left alone
            i = e;
            continue;
        }
        // Arguments are split at commas outside nested parentheses: "F((a,b), c)" gives "(a,b)"
        // and "c". The call must close within text, that is, within one possibly joined line.
        std::vector<std::string> args;
        std::string arg;
        int depth = 0;
        ++q;
        bool closed = false;
        for (; q < text.size(); ++q) {
            const char a = text[q];
            if (a == '(') {
                ++depth;
            } else if (a == ')') {
                if (depth == 0) {
                    closed = true;
                    break;
                }
                --depth;
            } else if (a == ',' && depth == 0) {
                args.push_back(Trim(arg));
                arg.clear();
                continue;
            }
            arg += a;
        }
        if (!closed) {
            throw CompileError(line, "unterminated call of macro '" + word + "'");
        }
        // "F()" yields no arguments, while "F(,)" yields two empty ones.
        if (!Trim(arg).empty() || !args.empty()) {
            args.push_back(Trim(arg));
        }
        if (args.size() != macro.params.size()) {
            throw CompileError(line, "macro '" + word + "' takes " +
                                         std::to_string(macro.params.size()) + " arguments, " +
                                         std::to_string(args.size()) + " given");
        }
        // Arguments are fully expanded first with the outer hidden set, so the macro's own name
        // inside an argument, as in F(F(1)), is expanded too.
        for (std::string& a : args) {
            a = Expand(a, hidden, line);
        }
        // Substitute parameters word by word in the body.
        std::string body;
        const std::string& b = macro.body;
        // Only whole identifiers equal to a parameter are replaced; an identifier containing one,
        // like "xa" for parameter a, stays.
        for (size_t k = 0; k < b.size();) {
            if (IsIdentStart(b[k])) {
                size_t ke = k;
                while (ke < b.size() && IsIdentChar(b[ke])) {
                    ++ke;
                }
                const std::string w = b.substr(k, ke - k);
                size_t p = 0;
                while (p < macro.params.size() && macro.params[p] != w) {
                    ++p;
                }
                body += p < macro.params.size() ? args[p] : w;
                k = ke;
                continue;
            }
            body += b[k++];
        }
        // The substituted body is rescanned with this macro hidden, and scanning then continues
        // after the closing ')'.
        out += Expand(body, inner, line);
        i = q + 1;
    }
    return out;
}

} // namespace Cg
