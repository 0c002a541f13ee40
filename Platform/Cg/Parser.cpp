/*
 * Builds the syntax tree of a token list by recursive descent, one method per grammar level from
 * top-level declarations down to primary expressions. Every method reads through Peek, Next,
 * Accept and Expect, which move one cursor mPos over the shared token list and never step past its
 * last token. Run must come first: it creates the TranslationUnit whose structs list IsTypeName
 * and ParseType search, so a structure name counts as a type only after its definition. Errors
 * throw CompileError with the line of the token at hand, and two DepthGuard counters bound how
 * deeply statements and expressions nest.
 */
#include "Cg/Parser.h"

#include "Cg/CompileError.h"

#include <algorithm>
#include <cctype>

namespace Cg {

namespace {

// Limits kept by ParseArrayDims: no size above 4096, at most four dimensions, and at most 4096
// components in the whole array.
constexpr int MaxArraySize = 4096;
constexpr int MaxArrayDimensions = 4;

// Binary operators by precedence level, loosest first.
const std::vector<std::vector<std::string>> BinaryLevels = {
    {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"},
    {"+", "-"}, {"*", "/", "%"}};

// The cast to unsigned char keeps std::toupper defined for bytes above 127. ParseSemantic uses
// this so "position" and "POSITION" give the same semantic.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Sets only kind and line; callers fill op, args and the literal fields.
std::unique_ptr<Expr> MakeExpr(Expr::Kind kind, int line)
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
}

} // namespace

// Over MaxDepth the increment is undone before failing, because a constructor that throws never
// reaches the destructor's decrement.
Parser::DepthGuard::DepthGuard(Parser& parser, int& depth, const char* what) : mDepth(depth)
{
    if (++mDepth > MaxDepth) {
        --mDepth;
        parser.Fail(std::string(what) + " nested too deeply");
    }
}

// Clamped to the last token, so lookahead past the end answers that token instead of reading
// outside the vector.
const Token& Parser::Peek(int ahead) const
{
    const size_t i = std::min(mPos + size_t(ahead), mTokens.size() - 1);
    return mTokens[i];
}

// On the last token the cursor stays, so repeated calls at the end keep answering it.
const Token& Parser::Next()
{
    const Token& t = Peek();
    if (mPos < mTokens.size() - 1) {
        ++mPos;
    }
    return t;
}

bool Parser::IsPunct(const char* text, int ahead) const
{
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Punct && t.text == text;
}

bool Parser::IsWord(const char* text, int ahead) const
{
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Identifier && t.text == text;
}

// On a mismatch nothing is consumed, so callers can try other alternatives.
bool Parser::Accept(const char* punct)
{
    if (IsPunct(punct)) {
        Next();
        return true;
    }
    return false;
}

// Reports the line of the token at the cursor, the one that could not be parsed.
void Parser::Fail(const std::string& message) const
{
    throw CompileError(Peek().line, message);
}

// The message names what follows, e.g. "expected ';' before '}'" or "before end of file".
void Parser::Expect(const char* punct)
{
    if (!Accept(punct)) {
        const Token& t = Peek();
        Fail(std::string("syntax error: expected '") + punct + "' before " +
             (t.kind == TokenKind::End ? std::string("end of file") : "'" + t.text + "'"));
    }
}

std::string Parser::ExpectIdentifier(const char* what)
{
    const Token& t = Peek();
    if (t.kind != TokenKind::Identifier) {
        Fail(std::string("syntax error: expected ") + what + " before " +
             (t.kind == TokenKind::End ? std::string("end of file") : "'" + t.text + "'"));
    }
    return Next().text;
}

// True for "struct", a built-in name known to ParseTypeName, or a structure already in the unit; a
// structure defined further down is not yet a type. Pure lookahead: nothing is consumed.
bool Parser::IsTypeName(int ahead) const
{
    const Token& t = Peek(ahead);
    if (t.kind != TokenKind::Identifier) {
        return false;
    }
    if (t.text == "struct") {
        return true;
    }
    Type type;
    if (ParseTypeName(t.text, type)) {
        return true;
    }
    for (const auto& s : mUnit->structs) {
        if (s->name == t.text) {
            return true;
        }
    }
    return false;
}

// Only recognises the words; each caller decides which of them have an effect.
bool Parser::IsQualifier(int ahead) const
{
    static const char* const Words[] = {"uniform", "static", "const", "in", "out", "inout",
                                        "extern", "inline", "volatile", "varying"};
    for (const char* w : Words) {
        if (IsWord(w, ahead)) {
            return true;
        }
    }
    return false;
}

// Accepts both "S" and "struct S"; built-in names are tried before structure names.
Type Parser::ParseType()
{
    std::string name = ExpectIdentifier("a type name");
    if (name == "struct") {
        name = ExpectIdentifier("a structure name");
    }
    Type type;
    if (ParseTypeName(name, type)) {
        return type;
    }
    for (const auto& s : mUnit->structs) {
        if (s->name == name) {
            return Type::Struct(s.get());
        }
    }
    // The line is that of the name just consumed, not of the token after it.
    throw CompileError(mTokens[mPos - 1].line, "unknown type '" + name + "'");
}

void Parser::ParseArrayDims(Type& type)
{
    while (Accept("[")) {
        const Token& t = Peek();
        // The size must be a whole-number literal; expressions and named constants are refused.
        if (t.kind != TokenKind::Number || t.isFloat || t.number < 1 || t.number > MaxArraySize) {
            Fail("array size must be an integer constant from 1 to " + std::to_string(MaxArraySize));
        }
        type.arrayDims.push_back(int(Next().number));
        Expect("]");
        // Every element gets slots, registers and reflected parameters: bound the whole.
        Type inner = type;
        // Slots per element, counted as at least one so an element without slots still adds to the
        // total.
        inner.arrayDims.clear();
        long long components = std::max(inner.SlotCount(), 1);
        for (int size : type.arrayDims) {
            components *= size;
        }
        // Checked after each dimension, so the product before any multiply is at most 4096 and the
        // long long cannot overflow. Example: a 4-slot element declared [32][40] passes with 4 *
        // 32 = 128, then gives 128 * 40 = 5120 and is refused.
        if (type.arrayDims.size() > size_t(MaxArrayDimensions) || components > MaxArraySize) {
            throw CompileError(mTokens[mPos - 1].line,
                               "array too large: at most " + std::to_string(MaxArraySize) +
                                   " components in at most " +
                                   std::to_string(MaxArrayDimensions) + " dimensions");
        }
    }
}

// A "register(name)" binding is read and dropped, giving the same empty result as no ':' at all.
std::string Parser::ParseSemantic()
{
    if (!Accept(":")) {
        return std::string();
    }
    std::string s = ExpectIdentifier("a semantic");
    if (s == "register") {
        Expect("(");
        ExpectIdentifier("a register name");
        Expect(")");
        return std::string();
    }
    return Upper(s);
}

std::unique_ptr<TranslationUnit> Parser::Run()
{
    auto unit = std::make_unique<TranslationUnit>();
    mUnit = unit.get();
    // Each item is a stray ';', a structure definition, or a function or variable declaration.
    while (Peek().kind != TokenKind::End) {
        if (Accept(";")) {
            continue;
        }
        // "struct S {" defines a structure; "struct S v;" has no '{' two tokens on and falls
        // through as a variable declaration.
        if (IsWord("struct") && IsPunct("{", 2)) {
            ParseStruct();
            continue;
        }
        if (IsWord("typedef")) {
            Fail("typedef is not supported");
        }
        ParseTopLevel();
    }
    return unit;
}

void Parser::ParseStruct()
{
    Next(); // struct
    auto def = std::make_unique<StructDef>();
    def->name = ExpectIdentifier("a structure name");
    for (const auto& s : mUnit->structs) {
        if (s->name == def->name) {
            throw CompileError(mTokens[mPos - 1].line, "redefinition of structure '" + def->name + "'");
        }
    }
    Expect("{");
    while (!Accept("}")) {
        if (Peek().kind == TokenKind::End) {
            Fail("syntax error: missing '}' at end of structure '" + def->name + "'");
        }
        // Member qualifiers are skipped and recorded nowhere.
        while (IsQualifier(0)) {
            Next();
        }
        Type base = ParseType();
        // Members of one declaration, as in "float a, b[2] : COLOR;", share the base type but each
        // gets its own dimensions and semantic.
        do {
            StructMember m;
            m.line = Peek().line;
            m.type = base;
            m.name = ExpectIdentifier("a member name");
            ParseArrayDims(m.type);
            m.semantic = ParseSemantic();
            if (def->FindMember(m.name) >= 0) {
                throw CompileError(m.line, "redefinition of member '" + m.name + "'");
            }
            def->members.push_back(m);
        } while (Accept(","));
        Expect(";");
    }
    // The ';' after the closing brace is required.
    Expect(";");
    // Added only after its members, so inside its own body the structure's name is not yet a type.
    mUnit->structs.push_back(std::move(def));
}

void Parser::ParseTopLevel()
{
    VarDecl proto;
    proto.isGlobal = true;
    proto.line = Peek().line;
    // Only uniform, static and const are recorded; the other qualifiers are consumed without
    // effect.
    while (IsQualifier(0)) {
        const std::string q = Next().text;
        proto.isUniform |= q == "uniform";
        proto.isStatic |= q == "static";
        proto.isConst |= q == "const";
    }
    proto.type = ParseType();
    // A name directly followed by '(' makes a function; otherwise one or more variables share the
    // parsed type.
    if (Peek().kind == TokenKind::Identifier && IsPunct("(", 1)) {
        const int line = Peek().line;
        const std::string name = Next().text;
        mUnit->functions.push_back(ParseFunction(proto.type, name, line));
        return;
    }
    ParseVarDeclarators(proto, mUnit->globals);
    Expect(";");
}

void Parser::ParseVarDeclarators(const VarDecl& proto, std::vector<std::unique_ptr<VarDecl>>& out)
{
    do {
        auto v = std::make_unique<VarDecl>();
        v->line = Peek().line;
        v->name = ExpectIdentifier("a variable name");
        v->type = proto.type;
        v->isUniform = proto.isUniform;
        v->isStatic = proto.isStatic;
        v->isConst = proto.isConst;
        v->isGlobal = proto.isGlobal;
        ParseArrayDims(v->type);
        v->semantic = ParseSemantic();
        if (Accept("=")) {
            // ParseAssignment rather than ParseExpression, so a comma ends this initializer and
            // starts the next declarator: "float a = 1, b;" declares a and b.
            v->init = IsPunct("{") ? ParseInitializer() : ParseAssignment();
        }
        out.push_back(std::move(v));
    } while (Accept(","));
}

std::unique_ptr<FunctionDecl> Parser::ParseFunction(const Type& returnType, const std::string& name,
                                                    int line)
{
    auto f = std::make_unique<FunctionDecl>();
    f->name = name;
    f->returnType = returnType;
    f->line = line;
    Expect("(");
    // "()" and "(void)" both give no parameters; "void" followed by anything else is parsed as a
    // parameter type.
    if (!IsPunct(")") && !(IsWord("void") && IsPunct(")", 1))) {
        do {
            auto p = std::make_unique<VarDecl>();
            p->isParam = true;
            p->line = Peek().line;
            // "out" clears isIn and "inout" sets both; "in" and the remaining qualifiers change
            // nothing, leaving direction at whatever VarDecl starts with.
            while (IsQualifier(0)) {
                const std::string q = Next().text;
                if (q == "uniform") {
                    p->isUniform = true;
                } else if (q == "out") {
                    p->isIn = false;
                    p->isOut = true;
                } else if (q == "inout") {
                    p->isIn = true;
                    p->isOut = true;
                } else if (q == "const") {
                    p->isConst = true;
                }
            }
            p->type = ParseType();
            p->name = ExpectIdentifier("a parameter name");
            ParseArrayDims(p->type);
            p->semantic = ParseSemantic();
            if (Accept("=")) {
                p->init = ParseAssignment(); // default value; ignored for varying inputs
            }
            f->params.push_back(std::move(p));
        } while (Accept(","));
    } else if (IsWord("void")) {
        Next();
    }
    Expect(")");
    // The function's semantic follows its parameter list, as in "float4 main(...) : COLOR".
    f->semantic = ParseSemantic();
    // A ';' here leaves body null, a prototype.
    if (Accept(";")) {
        return f; // prototype
    }
    if (!IsPunct("{")) {
        Fail("syntax error: expected '{' or ';' after the parameters of '" + name + "'");
    }
    f->body = ParseBlock();
    return f;
}

std::unique_ptr<Stmt> Parser::ParseBlock()
{
    auto block = std::make_unique<Stmt>();
    block->kind = Stmt::Kind::Block;
    block->line = Peek().line;
    Expect("{");
    while (!Accept("}")) {
        // Without this check the loop would never end, since Peek keeps answering the end token.
        if (Peek().kind == TokenKind::End) {
            Fail("syntax error: missing '}' at end of file");
        }
        block->body.push_back(ParseStatement());
    }
    return block;
}

std::unique_ptr<Stmt> Parser::ParseStatement()
{
    // One level per statement for the length of the call, so nested blocks, branches and loop
    // bodies add up.
    const DepthGuard guard(*this, mStatementDepth, "statement");
    const int line = Peek().line;
    auto s = std::make_unique<Stmt>();
    s->line = line;
    if (IsPunct("{")) {
        return ParseBlock();
    }
    if (Accept(";")) {
        s->kind = Stmt::Kind::Empty;
        return s;
    }
    if (IsWord("if")) {
        Next();
        s->kind = Stmt::Kind::If;
        Expect("(");
        s->cond = ParseExpression();
        Expect(")");
        s->then = ParseStatement();
        // The inner call takes any 'else' first, so "if (a) if (b) x; else y;" attaches it to the
        // inner if.
        if (IsWord("else")) {
            Next();
            s->other = ParseStatement();
        }
        return s;
    }
    if (IsWord("for")) {
        Next();
        s->kind = Stmt::Kind::For;
        Expect("(");
        // A non-empty init clause consumes its own ';' in ParseDeclOrExprStatement, so Expect runs
        // only for an empty one.
        s->init = IsPunct(";") ? nullptr : ParseDeclOrExprStatement();
        if (!s->init) {
            Expect(";");
        }
        // Condition and step are optional: "for (;;)" leaves cond and expr null.
        if (!IsPunct(";")) {
            s->cond = ParseExpression();
        }
        Expect(";");
        if (!IsPunct(")")) {
            s->expr = ParseExpression();
        }
        Expect(")");
        s->then = ParseStatement();
        return s;
    }
    if (IsWord("while")) {
        Next();
        s->kind = Stmt::Kind::While;
        Expect("(");
        s->cond = ParseExpression();
        Expect(")");
        s->then = ParseStatement();
        return s;
    }
    if (IsWord("do")) {
        Next();
        s->kind = Stmt::Kind::DoWhile;
        s->then = ParseStatement();
        if (!IsWord("while")) {
            Fail("syntax error: expected 'while' after 'do' body");
        }
        Next();
        Expect("(");
        s->cond = ParseExpression();
        Expect(")");
        Expect(";");
        return s;
    }
    if (IsWord("return")) {
        Next();
        s->kind = Stmt::Kind::Return;
        if (!IsPunct(";")) {
            s->expr = ParseExpression();
        }
        Expect(";");
        return s;
    }
    if (IsWord("break") || IsWord("continue") || IsWord("discard")) {
        const std::string w = Next().text;
        s->kind = w == "break" ? Stmt::Kind::Break
                  : w == "continue" ? Stmt::Kind::Continue : Stmt::Kind::Discard;
        Expect(";");
        return s;
    }
    return ParseDeclOrExprStatement();
}

// A declaration or an expression, ended by ';' (which this consumes).
std::unique_ptr<Stmt> Parser::ParseDeclOrExprStatement()
{
    auto s = std::make_unique<Stmt>();
    s->line = Peek().line;
    // "float4(1,2,3,4).x;" is an expression; "float4 v" is a declaration.
    const bool declaration =
        IsQualifier(0) ||
        (IsTypeName(0) && (Peek(1).kind == TokenKind::Identifier || IsWord("struct")));
    // Qualifiers, or a type name followed by an identifier, start a declaration;
    // "float4(1,2,3,4).x;" has '(' after the type and stays an expression.
    if (declaration) {
        s->kind = Stmt::Kind::Decl;
        VarDecl proto;
        // As at top level, only static, const and uniform are recorded.
        while (IsQualifier(0)) {
            const std::string q = Next().text;
            proto.isStatic |= q == "static";
            proto.isConst |= q == "const";
            proto.isUniform |= q == "uniform";
        }
        proto.type = ParseType();
        ParseVarDeclarators(proto, s->decls);
        Expect(";");
        return s;
    }
    s->kind = Stmt::Kind::Expr;
    s->expr = ParseExpression();
    Expect(";");
    return s;
}

std::unique_ptr<Expr> Parser::ParseExpression()
{
    auto e = ParseAssignment();
    // Left-nested: "a, b, c" becomes ((a, b), c).
    while (IsPunct(",")) {
        // The comma operator: evaluate both, the value is the right one.
        const int line = Next().line;
        auto c = MakeExpr(Expr::Kind::Binary, line);
        c->op = ",";
        c->args.push_back(std::move(e));
        c->args.push_back(ParseAssignment());
        e = std::move(c);
    }
    return e;
}

std::unique_ptr<Expr> Parser::ParseAssignment()
{
    // Guarded here and in ParseUnary; a parenthesised expression passes through both again, so
    // each pair of parentheses adds two levels.
    const DepthGuard guard(*this, mExpressionDepth, "expression");
    auto left = ParseTernary();
    // Only these five operators assign. The right side recurses here, making assignment
    // right-associative: "a = b += c" is a = (b += c).
    static const char* const Ops[] = {"=", "+=", "-=", "*=", "/="};
    for (const char* op : Ops) {
        if (IsPunct(op)) {
            const int line = Next().line;
            auto a = MakeExpr(Expr::Kind::Assign, line);
            a->op = op;
            a->args.push_back(std::move(left));
            a->args.push_back(ParseAssignment());
            return a;
        }
    }
    return left;
}

std::unique_ptr<Expr> Parser::ParseTernary()
{
    auto cond = ParseBinary(0);
    if (!IsPunct("?")) {
        return cond;
    }
    const int line = Next().line;
    auto t = MakeExpr(Expr::Kind::Ternary, line);
    t->args.push_back(std::move(cond));
    // Both branches use ParseAssignment, so "a ? b : c ? d : e" nests as a ? b : (c ? d : e).
    t->args.push_back(ParseAssignment());
    Expect(":");
    t->args.push_back(ParseAssignment());
    return t;
}

std::unique_ptr<Expr> Parser::ParseBinary(int level)
{
    // Past the last level the operand is a unary expression.
    if (level >= int(BinaryLevels.size())) {
        return ParseUnary();
    }
    auto left = ParseBinary(level + 1);
    // The loop makes each level left-associative, "a - b - c" being ((a - b) - c), while deeper
    // levels bind tighter: in "a + b * c" the '*' is taken first.
    for (;;) {
        const Token& t = Peek();
        if (t.kind != TokenKind::Punct) {
            return left;
        }
        const auto& ops = BinaryLevels[size_t(level)];
        if (std::find(ops.begin(), ops.end(), t.text) == ops.end()) {
            return left;
        }
        auto b = MakeExpr(Expr::Kind::Binary, t.line);
        b->op = Next().text;
        b->args.push_back(std::move(left));
        b->args.push_back(ParseBinary(level + 1));
        left = std::move(b);
    }
}

std::unique_ptr<Expr> Parser::ParseUnary()
{
    const DepthGuard guard(*this, mExpressionDepth, "expression");
    const Token& t = Peek();
    // Prefix operators recurse here, one node per operator: "- -x" is two Unary nodes.
    if (t.kind == TokenKind::Punct && (t.text == "-" || t.text == "+" || t.text == "!" || t.text == "~")) {
        auto u = MakeExpr(Expr::Kind::Unary, t.line);
        u->op = Next().text;
        u->args.push_back(ParseUnary());
        return u;
    }
    if (t.kind == TokenKind::Punct && (t.text == "++" || t.text == "--")) {
        auto u = MakeExpr(Expr::Kind::PreIncDec, t.line);
        u->op = Next().text;
        u->args.push_back(ParseUnary());
        return u;
    }
    // A cast: '(' type ')' followed by a unary expression.
    if (IsPunct("(") && IsTypeName(1)) {
        // Where the ')' or '[' must be: two tokens on for "(float)", three for "(struct S)".
        int close = 2;
        if (IsWord("struct", 1)) {
            close = 3;
        }
        // Requiring ')' or '[' keeps "(float4(1,2,3,4)).x" an ordinary parenthesised expression,
        // since '(' follows the type name there.
        if (IsPunct(")", close) || IsPunct("[", close)) {
            const int line = Next().line;
            auto c = MakeExpr(Expr::Kind::Cast, line);
            c->literalType = ParseType();
            // Array casts such as "(float[2])" read their dimensions before the ')'.
            ParseArrayDims(c->literalType);
            Expect(")");
            c->args.push_back(ParseUnary());
            return c;
        }
    }
    return ParsePostfix(ParsePrimary());
}

std::unique_ptr<Expr> Parser::ParsePostfix(std::unique_ptr<Expr> e)
{
    // Each postfix operator wraps the tree once more, which later stages walk recursively.
    std::vector<std::unique_ptr<DepthGuard>> guards;
    for (;;) {
        const int line = Peek().line;
        // A guard is taken exactly when one of the branches below matches, and all are held until
        // return, so "a[i].x++" keeps three extra levels while it is parsed.
        if (IsPunct("[") || IsPunct(".") || IsPunct("++") || IsPunct("--")) {
            guards.push_back(std::make_unique<DepthGuard>(*this, mExpressionDepth, "expression"));
        }
        if (Accept("[")) {
            auto i = MakeExpr(Expr::Kind::Index, line);
            i->args.push_back(std::move(e));
            // The index is a full expression, commas included.
            i->args.push_back(ParseExpression());
            Expect("]");
            e = std::move(i);
        } else if (Accept(".")) {
            auto m = MakeExpr(Expr::Kind::Member, line);
            m->op = ExpectIdentifier("a member name or swizzle");
            m->args.push_back(std::move(e));
            e = std::move(m);
        } else if (IsPunct("++") || IsPunct("--")) {
            auto p = MakeExpr(Expr::Kind::PostIncDec, line);
            p->op = Next().text;
            p->args.push_back(std::move(e));
            e = std::move(p);
        } else {
            return e;
        }
    }
}

std::unique_ptr<Expr> Parser::ParsePrimary()
{
    const Token& t = Peek();
    if (t.kind == TokenKind::Number) {
        auto l = MakeExpr(Expr::Kind::Literal, t.line);
        l->number = t.number;
        l->literalType = Type::Scalar(t.isFloat ? BaseType::Float : BaseType::Int);
        Next();
        return l;
    }
    if (IsWord("true") || IsWord("false")) {
        auto l = MakeExpr(Expr::Kind::Literal, t.line);
        l->number = t.text == "true" ? 1.0 : 0.0;
        l->literalType = Type::Scalar(BaseType::Bool);
        Next();
        return l;
    }
    // Parentheses make no node of their own: "(a + b)" answers the inner expression.
    if (Accept("(")) {
        auto e = ParseExpression();
        Expect(")");
        return e;
    }
    if (t.kind == TokenKind::Identifier) {
        Type type;
        // A name ParseTypeName knows, followed by '(', becomes a Construct whose op keeps the
        // spelling.
        if (ParseTypeName(t.text, type) && IsPunct("(", 1)) {
            auto c = MakeExpr(Expr::Kind::Construct, t.line);
            c->op = t.text;
            c->literalType = type;
            // The two Next calls consume the type name and the '('.
            Next();
            Next();
            if (!IsPunct(")")) {
                do {
                    c->args.push_back(ParseAssignment());
                } while (Accept(","));
            }
            Expect(")");
            return c;
        }
        const int line = t.line;
        const std::string name = Next().text;
        // Any other name followed by '(' is a Call; without it, a plain identifier.
        if (Accept("(")) {
            auto c = MakeExpr(Expr::Kind::Call, line);
            c->op = name;
            if (!IsPunct(")")) {
                do {
                    c->args.push_back(ParseAssignment());
                } while (Accept(","));
            }
            Expect(")");
            return c;
        }
        auto id = MakeExpr(Expr::Kind::Ident, line);
        id->op = name;
        return id;
    }
    if (t.kind == TokenKind::End) {
        Fail("syntax error: unexpected end of file");
    }
    // Fail does not return, so the function never ends without a value.
    Fail("syntax error: unexpected '" + t.text + "'");
}

// "{ a, b, { c, d } }": a Construct without a type of its own; the checker gives it the type of
// the variable it initialises and flattens nested lists.
std::unique_ptr<Expr> Parser::ParseInitializer()
{
    // Nested braces recurse here, each counted against the expression depth.
    const DepthGuard guard(*this, mExpressionDepth, "initializer list");
    auto list = MakeExpr(Expr::Kind::Construct, Peek().line);
    list->op = "{}";
    Expect("{");
    if (!IsPunct("}")) {
        do {
            // A '}' right after a comma ends the list, so "{1, 2,}" has two elements; "{}" has
            // none.
            if (IsPunct("}")) {
                break; // trailing comma
            }
            list->args.push_back(IsPunct("{") ? ParseInitializer() : ParseAssignment());
        } while (Accept(","));
    }
    Expect("}");
    return list;
}

} // namespace Cg
