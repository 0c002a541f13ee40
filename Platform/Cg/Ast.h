#pragma once
// The typed syntax tree of one program text. The parser builds it; the type checker fills in the
// annotations (types, resolved names, intrinsics, swizzles); the code generator reads it.

#include "Cg/Type.h"

#include <memory>
#include <string>
#include <vector>

namespace Cg {

struct FunctionDecl;
struct VarDecl;

enum class Intrinsic {
    None, Mul, Dot, Cross, Normalize, Length, Distance, Lerp, Saturate, Min, Max, Clamp, Pow, Exp,
    Exp2, Log, Log2, Sqrt, Rsqrt, Sin, Cos, Tan, Abs, Frac, Floor, Ceil, Step, Smoothstep, Reflect,
    Sign, Fmod, Transpose, Sincos, Refract, Faceforward, Clip, Atan, Atan2, Asin, Acos,
    Determinant, All, Any, IsNan, IsInf, IsFinite, Radians, Degrees, Round, Trunc, Lit, Modf,
    Ldexp, Frexp, Ddx, Ddy, Fwidth,
    // Texture lookups last: everything from Tex1D on takes a sampler.
    Tex1D, Tex2D, Tex3D, TexCube, Tex2DProj, TexRect, TexCubeProj, Tex2DBias, TexCubeBias,
    Tex2DLod, TexCubeLod, Tex2DGrad, TexCubeGrad
};

struct Expr {
    enum class Kind { Literal, Ident, Unary, Binary, Assign, Ternary, Call, Construct, Cast,
                      Index, Member, PreIncDec, PostIncDec };
    Kind kind = Kind::Literal;
    int line = 0;
    std::string op;                  // operator, identifier or member name, called function name
    double number = 0.0;             // literal value (true 1, false 0)
    Type literalType;                // literal's own type; Construct and Cast target type
    std::vector<std::unique_ptr<Expr>> args;

    // Annotations of the type checker.
    Type type;
    const VarDecl* var = nullptr;             // Ident
    const FunctionDecl* function = nullptr;   // Call to a user function
    Intrinsic intrinsic = Intrinsic::None;    // Call to an intrinsic
    std::vector<int> swizzle;                 // Member on a vector or matrix: component indices
    int memberIndex = -1;                     // Member on a struct
    bool lvalue = false;

    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    // Takes the tree apart without recursion: a long chain of operators is as deep as it is long.
    ~Expr()
    {
        std::vector<std::unique_ptr<Expr>> pending;
        for (auto& a : args) {
            pending.push_back(std::move(a));
        }
        while (!pending.empty()) {
            std::unique_ptr<Expr> e = std::move(pending.back());
            pending.pop_back();
            for (auto& a : e->args) {
                pending.push_back(std::move(a));
            }
            e->args.clear();
        }
    }
};

struct VarDecl {
    std::string name;
    Type type;
    std::string semantic;            // upper-cased; empty when none
    bool isUniform = false;
    bool isStatic = false;
    bool isConst = false;
    bool isIn = true;                // parameters: in, out, inout
    bool isOut = false;
    bool isGlobal = false;
    bool isParam = false;
    std::unique_ptr<Expr> init;
    int line = 0;
};

struct Stmt {
    enum class Kind { Block, Decl, Expr, If, For, While, DoWhile, Return, Break, Continue, Discard,
                      Empty };
    Kind kind = Kind::Empty;
    int line = 0;
    std::vector<std::unique_ptr<Stmt>> body;          // Block
    std::vector<std::unique_ptr<VarDecl>> decls;      // Decl
    std::unique_ptr<Expr> expr;                       // Expr, Return, loop step
    std::unique_ptr<Expr> cond;                       // If, For, While, DoWhile
    std::unique_ptr<Stmt> init;                       // For
    std::unique_ptr<Stmt> then;                       // If body, loop body
    std::unique_ptr<Stmt> other;                      // else branch
};

struct FunctionDecl {
    std::string name;
    Type returnType;
    std::string semantic;
    std::vector<std::unique_ptr<VarDecl>> params;
    std::unique_ptr<Stmt> body;      // null for a prototype
    int line = 0;
};

struct TranslationUnit {
    std::vector<std::unique_ptr<StructDef>> structs;
    std::vector<std::unique_ptr<VarDecl>> globals;
    std::vector<std::unique_ptr<FunctionDecl>> functions;
};

} // namespace Cg
