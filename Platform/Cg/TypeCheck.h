#pragma once
// Fourth compile stage: resolves every name of the syntax tree, gives every expression its type,
// picks intrinsics and user functions, and rejects what the language does not allow (undeclared
// names, wrong argument counts, invalid swizzles, conversions that lose shape, assignments to
// values that are not variables, ...). It also finds the entry function.

#include "Cg/Ast.h"

#include <map>
#include <string>
#include <vector>

namespace Cg {

class TypeCheck {
public:
    // Throws CompileError at the first error; the line of a missing entry is endLine.
    // Answers the entry function.
    const FunctionDecl* Run(TranslationUnit& unit, const std::string& entry, int endLine);

    // True when a value of type from may be assigned to or passed as type to (scalars widen to any
    // numeric shape, vectors and matrices may be truncated, numeric base types mix freely).
    static bool Convertible(const Type& from, const Type& to);

private:
    void CheckGlobal(VarDecl& v);
    void CheckFunction(FunctionDecl& f);
    void CheckStatement(Stmt& s);
    void CheckLocal(VarDecl& v);
    void CheckInitializer(VarDecl& v);
    void CheckExpr(Expr& e);
    void CheckBinary(Expr& e);   // operands already checked
    void CheckCall(Expr& e);
    void CheckIntrinsic(Expr& e, Intrinsic intrinsic);
    void CheckMember(Expr& e);
    void CheckConstruct(Expr& e);

    void Declare(const VarDecl& v);
    const VarDecl* Lookup(const std::string& name) const;
    void RequireConvertible(const Type& from, const Type& to, int line);
    void RequireNumeric(const Expr& e, const char* what);
    void RequireLvalue(const Expr& e);
    Type Combine(const Type& a, const Type& b, int line, const std::string& op) const;

    TranslationUnit* mUnit = nullptr;
    std::vector<std::map<std::string, const VarDecl*>> mScopes;
    const FunctionDecl* mFunction = nullptr;
    int mLoopDepth = 0;
};

} // namespace Cg
