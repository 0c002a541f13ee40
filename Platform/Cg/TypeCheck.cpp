/*
 * Type-checks a parsed translation unit and annotates it in place. Each expression gets its type
 * and lvalue flag, identifiers their declaration, calls their function or intrinsic, and member
 * accesses their member index or swizzle components; nested initializer lists are flattened. Run
 * checks the globals first, then every defined function, and returns the entry. Names resolve
 * against a stack of scopes: globals at the bottom, then one scope per function and one per block
 * or control statement. mFunction and mLoopDepth carry the enclosing function and loop nesting
 * into the statement checks, and every error is thrown as a CompileError with its line, so
 * checking stops at the first one.
 */
#include "Cg/TypeCheck.h"

#include "Cg/CompileError.h"

#include <algorithm>

namespace Cg {

namespace {

// Name, intrinsic and exact argument count of a built-in function, which CheckCall consults only
// after user functions fail to match.
struct IntrinsicInfo {
    const char* name;
    Intrinsic intrinsic;
    int argCount;
};

const IntrinsicInfo Intrinsics[] = {
    {"mul", Intrinsic::Mul, 2}, {"dot", Intrinsic::Dot, 2}, {"cross", Intrinsic::Cross, 2},
    {"normalize", Intrinsic::Normalize, 1}, {"length", Intrinsic::Length, 1},
    {"distance", Intrinsic::Distance, 2}, {"lerp", Intrinsic::Lerp, 3},
    {"saturate", Intrinsic::Saturate, 1}, {"min", Intrinsic::Min, 2}, {"max", Intrinsic::Max, 2},
    {"clamp", Intrinsic::Clamp, 3}, {"pow", Intrinsic::Pow, 2}, {"exp", Intrinsic::Exp, 1},
    {"exp2", Intrinsic::Exp2, 1}, {"log", Intrinsic::Log, 1}, {"log2", Intrinsic::Log2, 1},
    {"sqrt", Intrinsic::Sqrt, 1}, {"rsqrt", Intrinsic::Rsqrt, 1}, {"sin", Intrinsic::Sin, 1},
    {"cos", Intrinsic::Cos, 1}, {"tan", Intrinsic::Tan, 1}, {"abs", Intrinsic::Abs, 1},
    {"frac", Intrinsic::Frac, 1}, {"floor", Intrinsic::Floor, 1}, {"ceil", Intrinsic::Ceil, 1},
    {"step", Intrinsic::Step, 2}, {"smoothstep", Intrinsic::Smoothstep, 3},
    {"reflect", Intrinsic::Reflect, 2}, {"sign", Intrinsic::Sign, 1}, {"fmod", Intrinsic::Fmod, 2},
    {"transpose", Intrinsic::Transpose, 1}, {"tex1D", Intrinsic::Tex1D, 2},
    {"tex2D", Intrinsic::Tex2D, 2}, {"tex3D", Intrinsic::Tex3D, 2},
    {"texCUBE", Intrinsic::TexCube, 2}, {"tex2Dproj", Intrinsic::Tex2DProj, 2},
    {"texRECT", Intrinsic::TexRect, 2}, {"sincos", Intrinsic::Sincos, 3},
    {"refract", Intrinsic::Refract, 3}, {"faceforward", Intrinsic::Faceforward, 3},
    {"clip", Intrinsic::Clip, 1}, {"atan", Intrinsic::Atan, 1}, {"atan2", Intrinsic::Atan2, 2},
    {"asin", Intrinsic::Asin, 1}, {"acos", Intrinsic::Acos, 1},
    {"determinant", Intrinsic::Determinant, 1}, {"all", Intrinsic::All, 1},
    {"any", Intrinsic::Any, 1}, {"isnan", Intrinsic::IsNan, 1}, {"isinf", Intrinsic::IsInf, 1},
    {"isfinite", Intrinsic::IsFinite, 1}, {"radians", Intrinsic::Radians, 1},
    {"degrees", Intrinsic::Degrees, 1}, {"round", Intrinsic::Round, 1},
    {"trunc", Intrinsic::Trunc, 1}, {"lit", Intrinsic::Lit, 3}, {"modf", Intrinsic::Modf, 2},
    {"ldexp", Intrinsic::Ldexp, 2}, {"frexp", Intrinsic::Frexp, 2}, {"ddx", Intrinsic::Ddx, 1},
    {"ddy", Intrinsic::Ddy, 1}, {"fwidth", Intrinsic::Fwidth, 1},
    {"texCUBEproj", Intrinsic::TexCubeProj, 2}, {"tex2Dbias", Intrinsic::Tex2DBias, 2},
    {"texCUBEbias", Intrinsic::TexCubeBias, 2}, {"tex2Dlod", Intrinsic::Tex2DLod, 2},
    {"texCUBElod", Intrinsic::TexCubeLod, 2}, {"tex2Dgrad", Intrinsic::Tex2DGrad, 4},
    {"texCUBEgrad", Intrinsic::TexCubeGrad, 4}};

// Int and bool become float with the same shape, while half and fixed are kept.
Type Floating(Type t)
{
    if (t.IsIntegral()) {
        t.base = BaseType::Float;
    }
    return t;
}

// Replaces only the base, keeping shape, sizes and array dimensions.
Type WithBase(Type t, BaseType base)
{
    t.base = base;
    return t;
}

// Component letters by index, so x and r both name component 0; a single swizzle must use letters
// from one set.
const char* const SwizzleSets[] = {"xyzw", "rgba"};

} // namespace

// The implicit conversion rule behind assignments, returns, initializers and overload matching. A
// scalar widens to any numeric shape; a vector may shrink to a shorter vector or to a scalar; a
// matrix may only shrink to a smaller matrix, such as float4x4 to float3x3, and never becomes a
// vector. Base types never block a numeric conversion.
bool TypeCheck::Convertible(const Type& from, const Type& to)
{
    if (from == to) {
        return true;
    }
    if (from.IsNumeric() && to.IsNumeric()) {
        if (from.shape == Shape::Scalar) {
            return true;
        }
        if (from.shape == Shape::Vector && to.shape == Shape::Vector) {
            return from.cols >= to.cols;
        }
        if (from.shape == Shape::Vector && to.shape == Shape::Scalar) {
            return true;
        }
        if (from.shape == Shape::Matrix && to.shape == Shape::Matrix) {
            return from.rows >= to.rows && from.cols >= to.cols;
        }
        return false;
    }
    // Arrays need identical dimensions and innermost elements of the same shape and size, so
    // float[3] converts to half[3] but float4[2] does not convert to float3[2].
    if (from.IsArray() && to.IsArray()) {
        return from.arrayDims == to.arrayDims && Convertible(from.Innermost(), to.Innermost()) &&
               from.Innermost().shape == to.Innermost().shape &&
               from.Innermost().Components() == to.Innermost().Components();
    }
    // Structs, samplers and void convert only to an identical type, which the equality test at the
    // top already handles.
    return false;
}

const FunctionDecl* TypeCheck::Run(TranslationUnit& unit, const std::string& entry, int endLine)
{
    mUnit = &unit;
    // The single bottom scope holds the globals for the whole run.
    mScopes.assign(1, {});
    for (auto& g : unit.globals) {
        CheckGlobal(*g);
    }
    for (auto& f : unit.functions) {
        // Only functions with a body are checked; prototypes are consulted later, through calls.
        if (f->body) {
            for (auto& other : unit.functions) {
                // Two bodies with the same name and parameter types are a redefinition. &other <
                // &f compares the positions of the two entries in unit.functions, so only the
                // later one is reported, and that happens before it is checked.
                if (other.get() != f.get() && other->body && other->name == f->name &&
                    other->params.size() == f->params.size() &&
                    std::equal(other->params.begin(), other->params.end(), f->params.begin(),
                               [](const auto& a, const auto& b) { return a->type == b->type; }) &&
                    &other < &f) {
                    throw CompileError(f->line, "redefinition of function '" + f->name + "'");
                }
            }
            CheckFunction(*f);
        }
    }
    // The first defined function named entry is returned; a prototype alone does not count, and a
    // missing entry is reported at endLine.
    for (auto& f : unit.functions) {
        if (f->name == entry && f->body) {
            return f.get();
        }
    }
    throw CompileError(endLine, "entry point '" + entry + "' not found");
}

void TypeCheck::Declare(const VarDecl& v)
{
    auto& scope = mScopes.back();
    // Only the innermost scope is searched, so a name may shadow an outer one but may not repeat
    // within its own scope.
    if (scope.count(v.name)) {
        throw CompileError(v.line, "redefinition of '" + v.name + "'");
    }
    scope[v.name] = &v;
}

const VarDecl* TypeCheck::Lookup(const std::string& name) const
{
    // Searches from the innermost scope outward, so the nearest declaration wins.
    for (auto it = mScopes.rbegin(); it != mScopes.rend(); ++it) {
        auto found = it->find(name);
        if (found != it->end()) {
            return found->second;
        }
    }
    return nullptr;
}

void TypeCheck::RequireConvertible(const Type& from, const Type& to, int line)
{
    if (!Convertible(from, to)) {
        // Reports both types through ToString, as in "cannot convert from 'float2' to 'float3'".
        throw CompileError(line, "cannot convert from '" + from.ToString() + "' to '" +
                                     to.ToString() + "'");
    }
}

void TypeCheck::RequireNumeric(const Expr& e, const char* what)
{
    if (!e.type.IsNumeric()) {
        throw CompileError(e.line, std::string(what) + " needs a numeric operand, not '" +
                                       e.type.ToString() + "'");
    }
}

void TypeCheck::RequireLvalue(const Expr& e)
{
    if (!e.lvalue) {
        throw CompileError(e.line, "assignment to a value that is not a variable");
    }
}

Type TypeCheck::Combine(const Type& a, const Type& b, int line, const std::string& op) const
{
    if (!a.IsNumeric() || !b.IsNumeric()) {
        throw CompileError(line, "invalid operands '" + a.ToString() + "' and '" + b.ToString() +
                                     "' for '" + op + "'");
    }
    // The result is int when both sides are integral and otherwise takes the first floating base,
    // so half + float is half and int + float is float; bool with bool stays bool.
    BaseType base = a.IsIntegral() && b.IsIntegral() ? BaseType::Int
                    : !a.IsIntegral() ? a.base : b.base;
    if (a.base == BaseType::Bool && b.base == BaseType::Bool) {
        base = BaseType::Bool;
    }
    // A scalar takes the other operand's shape: half * float3 gives half3. Two vectors truncate to
    // the shorter, so float4 + float2 is float2, and two matrices to the smaller rows and columns;
    // a vector mixed with a matrix is rejected.
    if (a.shape == Shape::Scalar) {
        return WithBase(b, base);
    }
    if (b.shape == Shape::Scalar) {
        return WithBase(a, base);
    }
    if (a.shape == Shape::Vector && b.shape == Shape::Vector) {
        return Type::Vector(base, std::min(a.cols, b.cols));
    }
    if (a.shape == Shape::Matrix && b.shape == Shape::Matrix) {
        return Type::Matrix(base, std::min(a.rows, b.rows), std::min(a.cols, b.cols));
    }
    throw CompileError(line, "invalid operands '" + a.ToString() + "' and '" + b.ToString() +
                                 "' for '" + op + "'");
}

void TypeCheck::CheckGlobal(VarDecl& v)
{
    if (v.type.IsVoid()) {
        throw CompileError(v.line, "variable '" + v.name + "' declared void");
    }
    CheckInitializer(v);
    // The variable is declared after its initializer is checked, so an initializer cannot refer to
    // its own variable.
    Declare(v);
}

void TypeCheck::CheckInitializer(VarDecl& v)
{
    if (!v.init) {
        return;
    }
    Expr& init = *v.init;
    // Nested braces are flattened with an explicit stack. The arguments go on reversed so the back
    // is the first one, and an inner list pushes its items in reverse so they pop in source order:
    // {1, {2, 3}, 4} becomes 1, 2, 3, 4.
    if (init.kind == Expr::Kind::Construct && init.op == "{}") {
        // Flatten nested lists; the scalars must fill the declared type exactly.
        std::vector<std::unique_ptr<Expr>> flat;
        std::vector<std::unique_ptr<Expr>> pending;
        for (auto& a : init.args) {
            pending.push_back(std::move(a));
        }
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            auto a = std::move(pending.back());
            pending.pop_back();
            if (a->kind == Expr::Kind::Construct && a->op == "{}") {
                for (auto it = a->args.rbegin(); it != a->args.rend(); ++it) {
                    pending.push_back(std::move(*it));
                }
                continue;
            }
            flat.push_back(std::move(a));
        }
        init.args = std::move(flat);
        // Each item adds its own component count, so {float2, 1, 1} supplies 4 scalars.
        int components = 0;
        for (auto& a : init.args) {
            CheckExpr(*a);
            RequireNumeric(*a, "an initializer list");
            components += a->type.Components();
        }
        const Type inner = v.type.Innermost();
        // Lists fill only numeric types or arrays of them, and must supply exactly SlotCount
        // scalars: float3[2] needs 6, and a struct is rejected.
        if (!inner.IsNumeric() || components != v.type.SlotCount()) {
            throw CompileError(init.line, "initializer list does not match '" +
                                              v.type.ToString() + "'");
        }
        // The list takes the declared type, so later stages see a fully typed initializer.
        init.type = v.type;
        return;
    }
    // Any other initializer must follow the implicit conversion rule.
    CheckExpr(init);
    RequireConvertible(init.type, v.type, init.line);
}

void TypeCheck::CheckFunction(FunctionDecl& f)
{
    // mFunction is what return statements are checked against, and it is null again once the body
    // is done.
    mFunction = &f;
    mScopes.emplace_back();
    for (auto& p : f.params) {
        if (p->type.IsVoid()) {
            throw CompileError(p->line, "parameter '" + p->name + "' declared void");
        }
        Declare(*p);
    }
    // The body block shares the parameters' scope, as in C.
    for (auto& s : f.body->body) {
        CheckStatement(*s);
    }
    mScopes.pop_back();
    mFunction = nullptr;
}

void TypeCheck::CheckLocal(VarDecl& v)
{
    if (v.type.IsVoid()) {
        throw CompileError(v.line, "variable '" + v.name + "' declared void");
    }
    // Samplers may be globals or parameters but not locals.
    if (v.type.IsSampler()) {
        throw CompileError(v.line, "local sampler variables are not supported");
    }
    CheckInitializer(v);
    Declare(v);
}

void TypeCheck::CheckStatement(Stmt& s)
{
    switch (s.kind) {
    case Stmt::Kind::Block:
        // A block opens its own scope and drops it at the end, so its declarations vanish after
        // the block.
        mScopes.emplace_back();
        for (auto& child : s.body) {
            CheckStatement(*child);
        }
        mScopes.pop_back();
        break;
    case Stmt::Kind::Decl:
        for (auto& v : s.decls) {
            CheckLocal(*v);
        }
        break;
    case Stmt::Kind::Expr:
        CheckExpr(*s.expr);
        break;
    case Stmt::Kind::If:
    case Stmt::Kind::While:
    case Stmt::Kind::DoWhile:
    case Stmt::Kind::For: {
        // Control statements get a scope that holds a for-init declaration, so a loop variable is
        // visible in the body but not after the loop.
        mScopes.emplace_back();
        if (s.init) {
            CheckStatement(*s.init);
        }
        if (s.cond) {
            CheckExpr(*s.cond);
            // A condition must have exactly one component: float and bool pass, while float2
            // fails.
            if (!s.cond->type.IsNumeric() || s.cond->type.Components() != 1) {
                throw CompileError(s.cond->line, "condition must be a scalar, not '" +
                                                     s.cond->type.ToString() + "'");
            }
        }
        if (s.expr) {
            CheckExpr(*s.expr);
        }
        // Only loops raise mLoopDepth, so a break inside an if outside any loop is still rejected,
        // in either branch.
        const bool loop = s.kind != Stmt::Kind::If;
        mLoopDepth += loop ? 1 : 0;
        CheckStatement(*s.then);
        if (s.other) {
            CheckStatement(*s.other);
        }
        mLoopDepth -= loop ? 1 : 0;
        mScopes.pop_back();
        break;
    }
    case Stmt::Kind::Return:
        // mFunction is set here because statements are only checked from within CheckFunction.
        if (mFunction->returnType.IsVoid()) {
            if (s.expr) {
                throw CompileError(s.line, "void function '" + mFunction->name +
                                               "' returns a value");
            }
        } else {
            if (!s.expr) {
                throw CompileError(s.line, "function '" + mFunction->name + "' must return a value");
            }
            CheckExpr(*s.expr);
            RequireConvertible(s.expr->type, mFunction->returnType, s.expr->line);
        }
        break;
    case Stmt::Kind::Break:
    case Stmt::Kind::Continue:
        if (mLoopDepth == 0) {
            throw CompileError(s.line, "'break' or 'continue' outside a loop");
        }
        break;
    case Stmt::Kind::Discard:
    case Stmt::Kind::Empty:
        break;
    }
}

void TypeCheck::CheckExpr(Expr& e)
{
    switch (e.kind) {
    case Expr::Kind::Literal:
        // The parser has already fixed a literal's type in literalType.
        e.type = e.literalType;
        return;
    case Expr::Kind::Ident: {
        const VarDecl* v = Lookup(e.op);
        if (!v) {
            throw CompileError(e.line, "undeclared identifier '" + e.op + "'");
        }
        e.var = v;
        e.type = v->type;
        // Uniforms and const variables are read-only; out parameters and locals are not.
        e.lvalue = !(v->isGlobal && !v->isStatic) && !v->isConst && !v->isUniform;
        return;
    }
    case Expr::Kind::Unary: {
        CheckExpr(*e.args[0]);
        RequireNumeric(*e.args[0], ("operator '" + e.op + "'").c_str());
        e.type = e.args[0]->type;
        // ! keeps the operand's shape but yields bool, so !float3 is bool3.
        if (e.op == "!") {
            e.type.base = BaseType::Bool;
        } else if (e.op == "~") {
            throw CompileError(e.line, "operator '~' is not supported");
        }
        return;
    }
    case Expr::Kind::Binary: {
        // A chain of operators ("a + b + c ..." is a left spine) is walked without recursion.
        std::vector<Expr*> spine;
        for (Expr* x = &e; x->kind == Expr::Kind::Binary; x = x->args[0].get()) {
            spine.push_back(x);
        }
        // Checking starts at the leftmost leaf: for (a+b)+c, a is checked first, then b and a+b,
        // then c and the outer node, so each node's left type exists before CheckBinary runs.
        CheckExpr(*spine.back()->args[0]);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            CheckExpr(*(*it)->args[1]);
            CheckBinary(**it);
        }
        return;
    }
    case Expr::Kind::Assign: {
        CheckExpr(*e.args[0]);
        CheckExpr(*e.args[1]);
        RequireLvalue(*e.args[0]);
        // A compound assignment must also make sense as its binary operator, but the result is
        // still the left operand's type, through the plain conversion rule.
        if (e.op != "=") {
            RequireNumeric(*e.args[0], ("operator '" + e.op + "'").c_str());
            RequireNumeric(*e.args[1], ("operator '" + e.op + "'").c_str());
            Combine(e.args[0]->type, e.args[1]->type, e.line, e.op);
        }
        RequireConvertible(e.args[1]->type, e.args[0]->type, e.line);
        e.type = e.args[0]->type;
        return;
    }
    // The condition may be one scalar, or it may be a vector with as many components as the
    // numeric result.
    case Expr::Kind::Ternary: {
        for (auto& a : e.args) {
            CheckExpr(*a);
        }
        RequireNumeric(*e.args[0], "operator '?:'");
        // Identical branch types are kept as they are, which lets two structs of the same type
        // pass; any other pair goes through Combine.
        if (e.args[1]->type == e.args[2]->type) {
            e.type = e.args[1]->type;
        } else {
            e.type = Combine(e.args[1]->type, e.args[2]->type, e.line, "?:");
        }
        if (e.args[0]->type.Components() != 1 &&
            !(e.type.IsNumeric() && e.args[0]->type.Components() == e.type.Components())) {
            throw CompileError(e.line, "condition of '?:' does not match its operands");
        }
        return;
    }
    case Expr::Kind::Call:
        CheckCall(e);
        return;
    case Expr::Kind::Construct:
        CheckConstruct(e);
        return;
    case Expr::Kind::Cast: {
        CheckExpr(*e.args[0]);
        const Type& from = e.args[0]->type;
        const Type& to = e.literalType;
        // A cast allows anything Convertible plus any numeric reshape with the same count: float4
        // to float2x2 passes, but float3 to float2x2 does not.
        const bool ok = Convertible(from, to) ||
                        (from.IsNumeric() && to.IsNumeric() && from.Components() == to.Components());
        if (!ok) {
            throw CompileError(e.line, "cannot cast from '" + from.ToString() + "' to '" +
                                           to.ToString() + "'");
        }
        e.type = to;
        return;
    }
    case Expr::Kind::Index: {
        CheckExpr(*e.args[0]);
        CheckExpr(*e.args[1]);
        const Type& base = e.args[0]->type;
        // The index may be any numeric scalar, float or int.
        if (!e.args[1]->type.IsNumeric() || e.args[1]->type.Components() != 1) {
            throw CompileError(e.line, "array index must be a scalar");
        }
        // Indexing an array removes its outer level, a vector gives its scalar, and a matrix gives
        // one row as a vector of cols components.
        if (base.IsArray()) {
            e.type = base.Element();
        } else if (base.IsNumeric() && base.shape == Shape::Vector) {
            e.type = Type::Scalar(base.base);
        } else if (base.IsMatrix()) {
            e.type = Type::Vector(base.base, base.cols);
        } else {
            throw CompileError(e.line, "subscript of '" + base.ToString() +
                                           "', which is not an array, vector or matrix");
        }
        // An index result is assignable exactly when the indexed value is.
        e.lvalue = e.args[0]->lvalue;
        return;
    }
    case Expr::Kind::Member:
        CheckMember(e);
        return;
    case Expr::Kind::PreIncDec:
    case Expr::Kind::PostIncDec:
        CheckExpr(*e.args[0]);
        RequireNumeric(*e.args[0], ("operator '" + e.op + "'").c_str());
        RequireLvalue(*e.args[0]);
        e.type = e.args[0]->type;
        return;
    }
}

void TypeCheck::CheckBinary(Expr& e)
{
    // The comma operator takes its right operand's type and skips Combine, so operands of any type
    // pass.
    if (e.op == ",") {
        e.type = e.args[1]->type;
        return;
    }
    if (e.op == "|" || e.op == "^" || e.op == "&" || e.op == "<<" || e.op == ">>") {
        throw CompileError(e.line, "operator '" + e.op + "' is not supported");
    }
    e.type = Combine(e.args[0]->type, e.args[1]->type, e.line, e.op);
    // Comparisons and logical operators keep Combine's shape but become bool: float3 < float3
    // gives bool3.
    if (e.op == "==" || e.op == "!=" || e.op == "<" || e.op == ">" || e.op == "<=" ||
        e.op == ">=" || e.op == "&&" || e.op == "||") {
        e.type.base = BaseType::Bool;
    }
}

void TypeCheck::CheckMember(Expr& e)
{
    Expr& base = *e.args[0];
    CheckExpr(base);
    const Type& t = base.type;
    // Member access copies the member's type and the base's lvalue flag, and records the member's
    // position in memberIndex.
    if (t.IsStruct()) {
        const int index = t.structDef->FindMember(e.op);
        if (index < 0) {
            throw CompileError(e.line, "'" + e.op + "' is not a member of '" + t.ToString() + "'");
        }
        e.memberIndex = index;
        e.type = t.structDef->members[size_t(index)].type;
        e.lvalue = base.lvalue;
        return;
    }
    if (!t.IsNumeric()) {
        throw CompileError(e.line, "invalid member '" + e.op + "' of '" + t.ToString() + "'");
    }
    const std::string& s = e.op;
    std::vector<int> components;
    if (t.shape == Shape::Matrix) {
        // _m00 (zero-based) or _11 (one-based) element names, any number of them up to 4.
        size_t i = 0;
        while (i < s.size()) {
            int row = -1;
            int col = -1;
            // _mRC names zero-based row R and column C, and _RC names one-based ones, so _m01 and
            // _12 both pick row 0, column 1, stored as row*cols+col: 1 in a 4x4 matrix. Any text
            // matching neither form leaves row at -1 and fails.
            if (s.compare(i, 2, "_m") == 0 && i + 3 < s.size() + 0 && i + 4 <= s.size()) {
                row = s[i + 2] - '0';
                col = s[i + 3] - '0';
                i += 4;
            } else if (s[i] == '_' && i + 3 <= s.size()) {
                row = s[i + 1] - '1';
                col = s[i + 2] - '1';
                i += 3;
            }
            if (row < 0 || col < 0 || row >= t.rows || col >= t.cols) {
                throw CompileError(e.line, "invalid matrix swizzle '" + s + "'");
            }
            components.push_back(row * t.cols + col);
        }
    } else {
        // Letters must come from one set and stay within the operand's size, trying xyzw before
        // rgba: for float2, .xy gives {0,1}, while .z and the mixed .xg fail.
        const int size = t.shape == Shape::Scalar ? 1 : t.cols;
        for (const char* set : SwizzleSets) {
            components.clear();
            for (char c : s) {
                const char* p = std::char_traits<char>::find(set, 4, c);
                if (!p || p - set >= size) {
                    components.clear();
                    break;
                }
                components.push_back(int(p - set));
            }
            if (!components.empty()) {
                break;
            }
        }
    }
    // An empty result or more than four components, as in .xxxxx, is rejected.
    if (components.empty() || components.size() > 4) {
        throw CompileError(e.line, "invalid swizzle '" + s + "' of '" + t.ToString() + "'");
    }
    e.swizzle = components;
    // One component gives a scalar and more give a vector of the same base: float4x4._m00_m11 is
    // float2.
    e.type = components.size() == 1 ? Type::Scalar(t.base)
                                    : Type::Vector(t.base, int(components.size()));
    // A swizzle is assignable only when no component repeats, so v.xy can be assigned but v.xx
    // cannot.
    std::vector<int> sorted = components;
    std::sort(sorted.begin(), sorted.end());
    e.lvalue = base.lvalue && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

void TypeCheck::CheckConstruct(Expr& e)
{
    // Braced lists are valid only as declaration initializers, and CheckInitializer handles those
    // without coming here.
    if (e.op == "{}") {
        throw CompileError(e.line, "initializer list outside a declaration");
    }
    const Type& t = e.literalType;
    if (!t.IsNumeric()) {
        throw CompileError(e.line, "'" + t.ToString() + "' cannot be constructed");
    }
    int components = 0;
    for (auto& a : e.args) {
        CheckExpr(*a);
        RequireNumeric(*a, ("constructor '" + e.op + "'").c_str());
        components += a->type.Components();
    }
    // A single one-component argument broadcasts, so float4(0) passes; otherwise the counts must
    // add up exactly, so float4(float3, 1) passes and float4(float2, 1) does not.
    const bool broadcast = e.args.size() == 1 && e.args[0]->type.Components() == 1;
    if (!broadcast && components != t.Components()) {
        throw CompileError(e.line, "constructor '" + e.op + "' needs " +
                                       std::to_string(t.Components()) + " components, " +
                                       std::to_string(components) + " given");
    }
    e.type = t;
}

void TypeCheck::CheckCall(Expr& e)
{
    // Arguments are typed first because overload matching compares their types.
    for (auto& a : e.args) {
        CheckExpr(*a);
    }
    // User functions first: a program may define a function with an intrinsic's name.
    const FunctionDecl* match = nullptr;
    bool nameKnown = false;
    for (auto& f : mUnit->functions) {
        if (f->name != e.op) {
            continue;
        }
        nameKnown = true;
        // A candidate needs the same parameter count and each argument convertible to its
        // parameter; for an out parameter, the parameter may instead convert back to the argument.
        if (f->params.size() != e.args.size()) {
            continue;
        }
        bool ok = true;
        for (size_t i = 0; i < f->params.size() && ok; ++i) {
            ok = Convertible(e.args[i]->type, f->params[i]->type) ||
                 (f->params[i]->isOut && Convertible(f->params[i]->type, e.args[i]->type));
        }
        // The first match is kept and replaced only by a later match that has a body while the
        // kept one is a prototype.
        if (ok && (!match || (f->body && !match->body))) {
            match = f.get();
        }
    }
    if (match) {
        const FunctionDecl* f = match;
        if (!f->body) {
            // A prototype: use the definition with the same signature.
            for (auto& g : mUnit->functions) {
                // Takes the last definition with the same name and parameter count, without
                // comparing parameter types again.
                if (g->name == f->name && g->body && g->params.size() == f->params.size()) {
                    f = g.get();
                }
            }
            if (!f->body) {
                throw CompileError(e.line, "function '" + e.op + "' is declared but not defined");
            }
        }
        // Arguments bound to out parameters must be assignable.
        for (size_t i = 0; i < f->params.size(); ++i) {
            if (f->params[i]->isOut) {
                RequireLvalue(*e.args[i]);
            }
        }
        e.function = f;
        e.type = f->returnType;
        return;
    }
    // An intrinsic is tried only when no user function matches, and its argument count must then
    // match exactly.
    for (const IntrinsicInfo& info : Intrinsics) {
        if (e.op == info.name) {
            if (int(e.args.size()) != info.argCount) {
                throw CompileError(e.line, "'" + e.op + "' takes " + std::to_string(info.argCount) +
                                               " arguments, " + std::to_string(e.args.size()) +
                                               " given");
            }
            e.intrinsic = info.intrinsic;
            CheckIntrinsic(e, info.intrinsic);
            return;
        }
    }
    // A name known only as a user function whose overloads all failed gets a different message
    // from an unknown name.
    if (nameKnown) {
        throw CompileError(e.line, "no overload of '" + e.op + "' matches the arguments");
    }
    throw CompileError(e.line, "undeclared function '" + e.op + "'");
}

void TypeCheck::CheckIntrinsic(Expr& e, Intrinsic intrinsic)
{
    auto arg = [&](size_t i) -> const Type& { return e.args[i]->type; };
    auto fail = [&]() {
        std::string types;
        for (size_t i = 0; i < e.args.size(); ++i) {
            types += (i ? ", " : "") + arg(i).ToString();
        }
        throw CompileError(e.line, "no overload of '" + e.op + "' for (" + types + ")");
    };
    // Intrinsics ordered at or after Tex1D skip the numeric check, because their first argument is
    // a sampler, checked below.
    const bool textureCall = intrinsic >= Intrinsic::Tex1D;
    if (!textureCall) {
        for (auto& a : e.args) {
            if (!a->type.IsNumeric()) {
                fail();
            }
        }
    }
    auto vectorSize = [](const Type& t) { return t.shape == Shape::Scalar ? 1 : t.cols; };
    switch (intrinsic) {
    // Products involving a vector or matrix are float. A vector times a matrix needs the vector
    // size equal to the matrix rows, so float4 times float4x4 gives float4; a matrix times a
    // vector needs the vector size equal to the matrix columns and gives a vector of rows
    // components.
    case Intrinsic::Mul: {
        const Type& a = arg(0);
        const Type& b = arg(1);
        if (a.shape == Shape::Scalar || b.shape == Shape::Scalar) {
            e.type = Floating(Combine(a, b, e.line, "mul"));
        } else if (a.shape == Shape::Vector && b.shape == Shape::Matrix) {
            if (a.cols != b.rows) {
                fail();
            }
            e.type = Type::Vector(BaseType::Float, b.cols);
        } else if (a.shape == Shape::Matrix && b.shape == Shape::Vector) {
            if (a.cols != b.cols) {
                fail();
            }
            e.type = Type::Vector(BaseType::Float, a.rows);
        } else if (a.shape == Shape::Matrix && b.shape == Shape::Matrix) {
            // The inner sizes must agree: float2x3 times float3x4 gives float2x4.
            if (a.cols != b.rows) {
                fail();
            }
            e.type = Type::Matrix(BaseType::Float, a.rows, b.cols);
        } else {
            fail();
        }
        // A one-column result, such as float3 times float3x1, becomes a plain float scalar.
        if (e.type.shape == Shape::Vector && e.type.cols == 1) {
            e.type = Type::Scalar(BaseType::Float);
        }
        return;
    }
    case Intrinsic::Dot:
    case Intrinsic::Distance:
        if (arg(0).IsMatrix() || arg(1).IsMatrix()) {
            fail();
        }
        e.type = Type::Scalar(BaseType::Float);
        return;
    case Intrinsic::Length:
        if (arg(0).IsMatrix()) {
            fail();
        }
        e.type = Type::Scalar(BaseType::Float);
        return;
    // Both arguments need at least three components; longer vectors are accepted, and the result
    // is always float3.
    case Intrinsic::Cross:
        if (vectorSize(arg(0)) < 3 || vectorSize(arg(1)) < 3 || arg(0).IsMatrix() ||
            arg(1).IsMatrix()) {
            fail();
        }
        e.type = Type::Vector(BaseType::Float, 3);
        return;
    case Intrinsic::Normalize:
        if (arg(0).IsMatrix()) {
            fail();
        }
        e.type = Floating(arg(0));
        return;
    case Intrinsic::Reflect:
        if (arg(0).IsMatrix() || arg(1).IsMatrix()) {
            fail();
        }
        e.type = Floating(Combine(arg(0), arg(1), e.line, e.op));
        return;
    case Intrinsic::Transpose:
        if (!arg(0).IsMatrix()) {
            fail();
        }
        // Keeps the base and swaps the sizes: float2x3 becomes float3x2.
        e.type = Type::Matrix(arg(0).base, arg(0).cols, arg(0).rows);
        return;
    case Intrinsic::Lerp:
    case Intrinsic::Clamp:
    case Intrinsic::Smoothstep:
        // The first two arguments are combined, then the third: lerp(float3, float3, float) is
        // float3, and lerp(half, half, half) stays half.
        e.type = Floating(Combine(Combine(arg(0), arg(1), e.line, e.op), arg(2), e.line, e.op));
        return;
    case Intrinsic::Min:
    case Intrinsic::Max:
        e.type = Combine(arg(0), arg(1), e.line, e.op);
        return;
    case Intrinsic::Pow:
    case Intrinsic::Step:
    case Intrinsic::Fmod:
        e.type = Floating(Combine(arg(0), arg(1), e.line, e.op));
        return;
    case Intrinsic::Abs:
        e.type = arg(0);
        return;
    case Intrinsic::Sincos:
        // sincos(x, out s, out c)
        e.type = Type::Void();
        // Both outputs must be assignable and must accept the floating type of x.
        for (size_t i = 1; i < 3; ++i) {
            RequireLvalue(*e.args[i]);
            RequireConvertible(Floating(arg(0)), arg(i), e.line);
        }
        return;
    case Intrinsic::Modf:
    case Intrinsic::Frexp:
        // modf(x, out whole) and frexp(x, out exponent) answer the other part.
        e.type = Floating(arg(0));
        RequireLvalue(*e.args[1]);
        RequireConvertible(e.type, arg(1), e.line);
        return;
    case Intrinsic::Refract:
        // Takes two vectors and a scalar ratio; the result has the shorter vector's size.
        if (arg(0).shape != Shape::Vector || arg(1).shape != Shape::Vector ||
            arg(2).shape != Shape::Scalar) {
            fail();
        }
        e.type = Floating(Combine(arg(0), arg(1), e.line, e.op));
        return;
    case Intrinsic::Faceforward:
        if (arg(0).IsMatrix() || arg(1).IsMatrix() || arg(2).IsMatrix()) {
            fail();
        }
        e.type = Floating(arg(0));
        return;
    case Intrinsic::Clip:
        if (arg(0).IsMatrix()) {
            fail();
        }
        e.type = Type::Void();
        return;
    case Intrinsic::Atan2:
    case Intrinsic::Ldexp:
        e.type = Floating(Combine(arg(0), arg(1), e.line, e.op));
        return;
    case Intrinsic::Determinant:
        // Only square matrices have a determinant.
        if (!arg(0).IsMatrix() || arg(0).rows != arg(0).cols) {
            fail();
        }
        e.type = Type::Scalar(BaseType::Float);
        return;
    case Intrinsic::All:
    case Intrinsic::Any:
        e.type = Type::Scalar(BaseType::Bool);
        return;
    case Intrinsic::IsNan:
    case Intrinsic::IsInf:
    case Intrinsic::IsFinite:
        // Keeps the argument's shape but yields bool: isnan(float3) is bool3.
        e.type = WithBase(arg(0), BaseType::Bool);
        return;
    case Intrinsic::Lit:
        if (!arg(0).IsScalar() || !arg(1).IsScalar() || !arg(2).IsScalar()) {
            fail();
        }
        e.type = Type::Vector(BaseType::Float, 4);
        return;
    case Intrinsic::Tex1D:
    case Intrinsic::Tex2D:
    case Intrinsic::Tex3D:
    case Intrinsic::TexCube:
    case Intrinsic::Tex2DProj:
    case Intrinsic::TexRect:
    case Intrinsic::TexCubeProj:
    case Intrinsic::Tex2DBias:
    case Intrinsic::TexCubeBias:
    case Intrinsic::Tex2DLod:
    case Intrinsic::TexCubeLod:
    case Intrinsic::Tex2DGrad:
    case Intrinsic::TexCubeGrad: {
        // Coordinates: coords components (a fourth one for projection, bias or level);
        // gradient lookups take two more vectors of the coordinates' size.
        static const struct { Intrinsic i; BaseType sampler; int coords; } Rules[] = {
            {Intrinsic::Tex1D, BaseType::Sampler1D, 1}, {Intrinsic::Tex2D, BaseType::Sampler2D, 2},
            {Intrinsic::Tex3D, BaseType::Sampler3D, 3}, {Intrinsic::TexCube, BaseType::SamplerCube, 3},
            {Intrinsic::Tex2DProj, BaseType::Sampler2D, 4}, {Intrinsic::TexRect, BaseType::SamplerRect, 2},
            {Intrinsic::TexCubeProj, BaseType::SamplerCube, 4},
            {Intrinsic::Tex2DBias, BaseType::Sampler2D, 4},
            {Intrinsic::TexCubeBias, BaseType::SamplerCube, 4},
            {Intrinsic::Tex2DLod, BaseType::Sampler2D, 4},
            {Intrinsic::TexCubeLod, BaseType::SamplerCube, 4},
            {Intrinsic::Tex2DGrad, BaseType::Sampler2D, 2},
            {Intrinsic::TexCubeGrad, BaseType::SamplerCube, 3}};
        // The first argument must be the sampler kind the lookup needs, and every later argument a
        // scalar or vector with at least coords components, so tex2D(s, float3) passes and
        // tex2D(s, float) fails; each lookup answers float4.
        for (const auto& r : Rules) {
            if (r.i != intrinsic) {
                continue;
            }
            if (!arg(0).IsSampler() || arg(0).base != r.sampler) {
                fail();
            }
            for (size_t k = 1; k < e.args.size(); ++k) {
                if (!arg(k).IsNumeric() || arg(k).IsMatrix() || vectorSize(arg(k)) < r.coords) {
                    fail();
                }
            }
        }
        e.type = Type::Vector(BaseType::Float, 4);
        return;
    }
    default:
        // The remaining intrinsics work per component and keep the first argument's shape as a
        // floating type: sin(half2) is half2 and frac(int3) is float3.
        e.type = Floating(arg(0));
        return;
    }
}

} // namespace Cg
