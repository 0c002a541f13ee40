#pragma once
// Fifth compile stage: lowers the checked syntax tree of the entry function (user functions are
// inlined) to the flat instruction list of an Executable. Uniforms get float4 constant registers
// in declaration order (each scalar, vector, matrix row, array element and struct member starts a
// register; matrices take one register per row), samplers get units in declaration order, varying
// inputs and outputs get slot ranges by semantic. Instructions whose results are never used are
// removed, which decides what counts as referenced.
//
// The class spans three sources: CodeGen.cpp (statements, expressions, calls), CodeGenLayout.cpp
// (registers, sampler units and varying slots of the parameters) and CodeGenIntrinsics.cpp
// (built-in functions); the liveness pass is DeadCode.

#include "Cg/Ast.h"
#include "Cg/DeadCode.h"
#include "Cg/Executable.h"

#include <map>
#include <memory>
#include <vector>

namespace Cg {

// A value during code generation: the slots of its scalars in canonical order (array elements,
// struct members, matrix rows, vector components), its sampler units, and for an element picked
// with a run-time index the slot holding the offset to add (clamped to 0..maxOffset).
struct Value {
    Type type;
    std::vector<int> slots;
    std::vector<int> samplers;
    int offsetSlot = -1;
    int maxOffset = 0;
};

// Where one top-level parameter (global or entry parameter) lives.
struct ParameterLayout {
    const VarDecl* decl = nullptr;
    bool uniform = false;
    int firstRegister = 0;     // uniforms
    int firstSampler = 0;      // uniforms holding samplers
    Value value;
    std::vector<int> ioBindings;   // varyings: indices into the inputs (in) or outputs (out)
};

class CodeGen {
public:
    // Throws CompileError (recursive calls, unknown semantics, unsupported constructs, what the
    // profile cannot run). model: the profile's shader model, major * 10 + minor (2.x: 21).
    std::shared_ptr<Executable> Run(const TranslationUnit& unit, const FunctionDecl& entry,
                                    bool vertex, int model = 30);

    const std::vector<ParameterLayout>& GetParameters() const { return mParameters; }
    // After Run: whether the final code reads any of the slots or samples the unit.
    bool IsRead(const std::vector<int>& slots) const;
    bool IsSamplerUsed(int unit) const;

private:
    struct LoopLabels {
        std::vector<size_t> breaks;
        std::vector<size_t> continues;
    };
    struct Frame {
        const FunctionDecl* function = nullptr;
        Value result;
        std::vector<size_t> returns;
    };

    int NewSlot();
    int Constant(float value);
    Value NewValue(const Type& type);
    Value UniformValue(const Type& type, int& reg, int& sampler);
    void IoValue(const Type& type, const std::string& semantic, bool input, int line, Value& value,
                 std::vector<int>& bindings, const StructDef* within);
    size_t Emit(Op op, int d, int a = 0, int b = 0, int c = 0, int e = 0);
    void Patch(size_t at, size_t target);

    Value Load(const Value& v);
    void Store(const Value& dst, const Value& src, int line);
    Value Convert(const Value& v, const Type& to);
    Value Broadcast(const Value& v, const Type& to);
    Value Element(const Value& v, int first, int count, const Type& type) const;

    void GenStatement(const Stmt& s);
    void GenDecl(const VarDecl& v);
    Value Gen(const Expr& e);                    // may alias variables or carry a run-time offset
    Value Rvalue(const Expr& e) { return Load(Gen(e)); }
    Value GenBinary(const Expr& e);
    Value FinishBinary(const Expr& e, const Value& left);   // left operand generated
    Value GenAssign(const Expr& e);
    Value GenIndex(const Expr& e);
    Value GenCall(const Expr& e);
    Value GenIntrinsic(const Expr& e);
    Value Componentwise(Op op, const std::vector<Value>& args, const Type& type);
    Value Dot(const Value& a, const Value& b, int count);

    // Counts nested statements and expressions being generated, inlined functions included.
    static constexpr int MaxNesting = 600;
    class NestingGuard {
    public:
        NestingGuard(CodeGen& generator, int line);
        ~NestingGuard() { --mGenerator.mNesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        CodeGen& mGenerator;
    };

    // Profile rules of a texture lookup or derivative call (throws CompileError).
    void RequireProfile(const Expr& e);
    int Determinant(const std::vector<int>& m, int n);   // slots of an n x n matrix, row by row

    std::shared_ptr<Executable> mExe;
    int mModel = 30;
    int mNesting = 0;
    std::map<float, int> mConstants;
    std::map<const VarDecl*, Value> mVars;
    std::vector<ParameterLayout> mParameters;
    std::vector<LoopLabels> mLoops;
    std::vector<Frame> mFrames;
    DeadCode mDeadCode;                  // run last; answers IsRead and IsSamplerUsed
    int mSlots = 0;
};

} // namespace Cg
