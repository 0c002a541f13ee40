#pragma once
// Third compile stage: builds the syntax tree of a token list (declarations, statements,
// expressions with C precedence, casts, constructors, initializer lists, semantics).

#include "Cg/Ast.h"
#include "Cg/Lexer.h"

#include <memory>
#include <vector>

namespace Cg {

class Parser {
public:
    // Deepest nesting of expressions (parentheses, operators, calls, member and index chains),
    // and of statements (blocks, branches, loops), that a program may use.
    static constexpr int MaxDepth = 200;

    explicit Parser(const std::vector<Token>& tokens) : mTokens(tokens) {}

    // Throws CompileError at the first syntax error.
    std::unique_ptr<TranslationUnit> Run();

private:
    const Token& Peek(int ahead = 0) const;
    const Token& Next();
    bool IsPunct(const char* text, int ahead = 0) const;
    bool IsWord(const char* text, int ahead = 0) const;
    bool Accept(const char* punct);
    void Expect(const char* punct);
    std::string ExpectIdentifier(const char* what);
    [[noreturn]] void Fail(const std::string& message) const;

    bool IsTypeName(int ahead) const;
    bool IsQualifier(int ahead) const;
    Type ParseType();
    void ParseArrayDims(Type& type);
    std::string ParseSemantic();

    void ParseStruct();
    void ParseTopLevel();
    void ParseVarDeclarators(const VarDecl& prototype, std::vector<std::unique_ptr<VarDecl>>& out);
    std::unique_ptr<FunctionDecl> ParseFunction(const Type& returnType, const std::string& name,
                                                int line);

    std::unique_ptr<Stmt> ParseStatement();
    std::unique_ptr<Stmt> ParseBlock();
    std::unique_ptr<Stmt> ParseDeclOrExprStatement();

    std::unique_ptr<Expr> ParseExpression();     // includes the comma-free assignment level
    std::unique_ptr<Expr> ParseAssignment();
    std::unique_ptr<Expr> ParseTernary();
    std::unique_ptr<Expr> ParseBinary(int level);
    std::unique_ptr<Expr> ParseUnary();
    std::unique_ptr<Expr> ParsePostfix(std::unique_ptr<Expr> e);
    std::unique_ptr<Expr> ParsePrimary();
    std::unique_ptr<Expr> ParseInitializer();

    // Counts nested expressions or statements while they are parsed: deeper text is refused
    // before the recursion can exhaust the stack (later stages recurse as deep again).
    class DepthGuard {
    public:
        DepthGuard(Parser& parser, int& depth, const char* what);
        ~DepthGuard() { --mDepth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        int& mDepth;
    };

    const std::vector<Token>& mTokens;
    size_t mPos = 0;
    int mExpressionDepth = 0;
    int mStatementDepth = 0;
    TranslationUnit* mUnit = nullptr;
};

} // namespace Cg
