/*
 * Lowers a type-checked tree for one entry function into a flat list of instructions over numbered
 * float slots. Run lays out uniforms in constant registers and sampler units, binds varying inputs
 * and outputs, then generates the body. Calls to user functions are inlined in place, each under a
 * Frame whose return jumps are patched to the end of its code. A Value is a list of slots; one
 * picked by a run-time index also carries an offset slot and is read and written through LoadIdx
 * and StoreIdx.
 */
#include "Cg/CodeGen.h"

#include "Cg/CompileError.h"
#include "Cg/TypeCheck.h"

#include <algorithm>
#include <set>

namespace Cg {

namespace {

// True when any slot of b is also in a; for example {1, 2} and {2, 5} overlap on slot 2.
bool Overlaps(const std::vector<int>& a, const std::vector<int>& b)
{
    std::set<int> s(a.begin(), a.end());
    for (int x : b) {
        if (s.count(x)) {
            return true;
        }
    }
    return false;
}

} // namespace

CodeGen::NestingGuard::NestingGuard(CodeGen& generator, int line) : mGenerator(generator)
{
    // The parser bounds the nesting within one function; inlined calls add theirs up.
    if (++mGenerator.mNesting > MaxNesting) {
        // A constructor that throws never runs its object's destructor, so the count is taken back
        // here before throwing.
        --mGenerator.mNesting;
        throw CompileError(line, "function calls nested too deeply");
    }
}

int CodeGen::NewSlot()
{
    // Every new slot gets an initial value of 0 until Constant sets one, so initialSlots stays one
    // entry per slot and slot numbers are handed out in order.
    mExe->initialSlots.push_back(0.0f);
    return mSlots++;
}

int CodeGen::Constant(float value)
{
    // Constants are shared by value: asking twice for 1.0f answers the same slot.
    auto found = mConstants.find(value);
    if (found != mConstants.end()) {
        return found->second;
    }
    const int slot = NewSlot();
    mExe->initialSlots[size_t(slot)] = value;
    mConstants[value] = slot;
    return slot;
}

Value CodeGen::NewValue(const Type& type)
{
    Value v;
    v.type = type;
    const int n = type.SlotCount();
    for (int i = 0; i < n; ++i) {
        v.slots.push_back(NewSlot());
    }
    return v;
}
size_t CodeGen::Emit(Op op, int d, int a, int b, int c, int e)
{
    Instruction i;
    i.op = op;
    i.d = d;
    i.a = a;
    i.b = b;
    i.c = c;
    i.e = e;
    mExe->code.push_back(i);
    return mExe->code.size() - 1;
}

void CodeGen::Patch(size_t at, size_t target)
{
    // Jump targets live in the d field; forward jumps are emitted with target 0 until the place
    // they lead to has been generated.
    mExe->code[at].d = int(target);
}

std::shared_ptr<Executable> CodeGen::Run(const TranslationUnit& unit, const FunctionDecl& entry,
                                         bool vertex, int model)
{
    mExe = std::make_shared<Executable>();
    mExe->vertex = vertex;
    mModel = model;

    // Registers and sampler units first, in declaration order: globals, then entry parameters.
    int reg = 0;
    int sampler = 0;
    std::vector<const VarDecl*> statics;
    for (const auto& g : unit.globals) {
        // A global is a uniform unless it is static or a const with an initializer; those become
        // ordinary declarations generated before the body.
        const bool isUniform = !g->isStatic && !(g->isConst && g->init);
        if (!isUniform) {
            statics.push_back(g.get());
            continue;
        }
        ParameterLayout p;
        p.decl = g.get();
        p.uniform = true;
        p.firstRegister = reg;
        p.firstSampler = sampler;
        p.value = UniformValue(g->type, reg, sampler);
        mVars[g.get()] = p.value;
        mParameters.push_back(p);
    }
    for (const auto& param : entry.params) {
        if (!param->isUniform) {
            continue;
        }
        ParameterLayout p;
        p.decl = param.get();
        p.uniform = true;
        p.firstRegister = reg;
        p.firstSampler = sampler;
        p.value = UniformValue(param->type, reg, sampler);
        mVars[param.get()] = p.value;
        mParameters.push_back(p);
    }
    mExe->constantRegisters = reg;
    // Each register is four slots, so with 3 registers slots 0 to 11 are theirs and the next new
    // slot is 12.
    mSlots = 4 * reg;
    mExe->initialSlots.assign(size_t(mSlots), 0.0f);

    // Varying parameters in their declaration order among the uniform ones.
    std::vector<ParameterLayout> ordered;
    // mParameters holds the global uniforms in global order, then the entry's uniform parameters,
    // so one cursor walking globals and then parameters meets them in sequence and each varying
    // parameter is slotted in where it was declared.
    size_t nextUniform = 0;
    for (const auto& g : unit.globals) {
        if (nextUniform < mParameters.size() && mParameters[nextUniform].decl == g.get()) {
            ordered.push_back(mParameters[nextUniform++]);
        }
    }
    std::vector<std::pair<const VarDecl*, Value>> inouts;
    for (const auto& param : entry.params) {
        if (param->isUniform) {
            ordered.push_back(mParameters[nextUniform++]);
            continue;
        }
        ParameterLayout p;
        p.decl = param.get();
        p.value.type = param->type;
        if (param->type.IsSampler()) {
            throw CompileError(param->line, "sampler parameter '" + param->name +
                                                "' must be uniform");
        }
        // An in parameter reads inputs and an out one writes outputs. For inout the variable holds
        // the input slots, and the output value kept in inouts is filled from the variable once
        // the body has run; an out-only variable is the output itself.
        if (param->isIn) {
            IoValue(param->type, param->semantic, true, param->line, p.value, p.ioBindings, nullptr);
        }
        if (param->isOut) {
            Value out;
            out.type = param->type;
            std::vector<int> outBindings;
            IoValue(param->type, param->semantic, false, param->line, out, outBindings, nullptr);
            if (param->isIn) {
                inouts.emplace_back(param.get(), out);
            } else {
                p.value = out;
                p.ioBindings = outBindings;
            }
        }
        mVars[param.get()] = p.value;
        ordered.push_back(p);
    }
    mParameters = ordered;

    // Outputs of the return value.
    Frame frame;
    frame.function = &entry;
    // A non-void result is bound to output slots through frame.result, which each return statement
    // stores into.
    if (!entry.returnType.IsVoid()) {
        std::vector<int> bindings;
        frame.result.type = entry.returnType;
        IoValue(entry.returnType, entry.semantic, false, entry.line, frame.result, bindings, nullptr);
    }
    mFrames.push_back(frame);
    for (const VarDecl* s : statics) {
        GenDecl(*s);
    }
    for (const auto& s : entry.body->body) {
        GenStatement(*s);
    }
    // Returns jump here, just before the inout copies below, so those copies run on every path out
    // of the body.
    const size_t end = mExe->code.size();
    for (size_t r : mFrames.back().returns) {
        Patch(r, end);
    }
    mFrames.pop_back();
    for (const auto& io : inouts) {
        Store(io.second, mVars[io.first], entry.line);
    }
    if (vertex && mExe->FindOutput(UsagePosition, 0) < 0) {
        throw CompileError(entry.line, "vertex program must write 'POSITION'");
    }
    // A fragment program's results are colours and a depth only: one that writes a position or
    // texture coordinates is vertex code compiled for the wrong stage, and would draw nothing.
    if (!vertex) {
        // Every output must be a colour or a depth; the flag only records that some output exists,
        // so a program writing only DEPTH passes.
        bool colour = false;
        for (const IoBinding& output : mExe->outputs) {
            if (output.usage != UsageColor && output.usage != UsageDepth) {
                throw CompileError(entry.line, "fragment program writes an output a fragment "
                                               "program cannot write; only 'COLOR' and 'DEPTH'");
            }
            colour = true;
        }
        if (!colour) {
            throw CompileError(entry.line, "fragment program must write 'COLOR' or 'DEPTH'");
        }
    }
    mDeadCode.Run(*mExe, mSlots);
    return mExe;
}

Value CodeGen::Element(const Value& v, int first, int count, const Type& type) const
{
    Value e;
    e.type = type;
    // Takes count slots from first on, keeping the offset, so an element of a value picked at run
    // time is read through the same offset: a float4 in slots 8 to 11 with first 1 and count 2
    // gives slots 9 and 10.
    e.slots.assign(v.slots.begin() + first, v.slots.begin() + first + count);
    e.offsetSlot = v.offsetSlot;
    e.maxOffset = v.maxOffset;
    return e;
}

Value CodeGen::Load(const Value& v)
{
    // A value without an offset slot is already direct and comes back unchanged, emitting nothing.
    if (v.offsetSlot < 0) {
        return v;
    }
    Value out;
    out.type = v.type;
    out.samplers = v.samplers;
    // Each slot becomes a fresh direct slot filled by a LoadIdx of the base slot, the offset slot
    // and the bound maxOffset.
    for (int s : v.slots) {
        const int d = NewSlot();
        Emit(Op::LoadIdx, d, s, v.offsetSlot, 0, v.maxOffset);
        out.slots.push_back(d);
    }
    return out;
}

void CodeGen::Store(const Value& dst, const Value& srcIn, int line)
{
    // The source is made direct and given the destination's type; a float2 stored into a float3
    // keeps two slots after Convert, and the count mismatch is a compile error.
    Value src = Convert(Load(srcIn), dst.type);
    if (src.slots.size() != dst.slots.size()) {
        throw CompileError(line, "cannot assign '" + srcIn.type.ToString() + "' to '" +
                                     dst.type.ToString() + "'");
    }
    // Shared slots would be read after being overwritten: for v.xy = v.yx with x in 5 and y in 6,
    // moving 6 into 5 first loses the old x, so the source is first copied to fresh slots. An
    // indexed destination's slots name only the base of each write, so it is not checked.
    if (dst.offsetSlot < 0 && Overlaps(src.slots, dst.slots)) {
        Value copy = NewValue(src.type);
        for (size_t i = 0; i < src.slots.size(); ++i) {
            Emit(Op::Mov, copy.slots[i], src.slots[i]);
        }
        src = copy;
    }
    for (size_t i = 0; i < dst.slots.size(); ++i) {
        if (dst.offsetSlot >= 0) {
            Emit(Op::StoreIdx, dst.slots[i], dst.offsetSlot, src.slots[i], 0, dst.maxOffset);
        } else {
            Emit(Op::Mov, dst.slots[i], src.slots[i]);
        }
    }
}

Value CodeGen::Broadcast(const Value& v, const Type& to)
{
    Value out;
    out.type = to;
    const int n = to.Components();
    // Repeats the first slot without instructions: a float in slot 7 broadcast to float3 gives
    // slots 7, 7, 7. An empty value broadcasts the constant 0.
    out.slots.assign(size_t(n), v.slots.empty() ? Constant(0.0f) : v.slots[0]);
    return out;
}

Value CodeGen::Convert(const Value& vIn, const Type& to)
{
    Value v = Load(vIn);
    // A non-numeric type on either side is only retagged; no slot changes.
    if (!to.IsNumeric() || !v.type.IsNumeric()) {
        v.type = to;
        return v;
    }
    Value out;
    if (v.type.shape == Shape::Scalar && to.Components() > 1) {
        out = Broadcast(v, to);
    } else if (v.type.shape == Shape::Matrix && to.shape == Shape::Matrix) {
        out.type = to;
        // Keeps the top-left rows by cols block, stepping source rows by the source's column
        // count: float4x4 to float3x3 takes slots 0 1 2, 4 5 6, 8 9 10.
        for (int r = 0; r < to.rows; ++r) {
            for (int c = 0; c < to.cols; ++c) {
                out.slots.push_back(v.slots[size_t(r * v.type.cols + c)]);
            }
        }
    } else {
        out.type = to;
        // Otherwise the leading components are kept up to the target's count, so float4 to float2
        // keeps x and y, and a shorter source stays shorter for Store to catch.
        out.slots.assign(v.slots.begin(), v.slots.begin() + std::min<size_t>(v.slots.size(),
                                                                            size_t(to.Components())));
    }
    out.type = to;
    const bool fromIntegral = v.type.IsIntegral();
    // To int, each component is truncated, so 2.7 becomes 2; to bool, each is compared with 0, so
    // 0.5 becomes true.
    if (to.base == BaseType::Int && !fromIntegral) {
        for (int& s : out.slots) {
            const int d = NewSlot();
            Emit(Op::Trunc, d, s);
            s = d;
        }
    } else if (to.base == BaseType::Bool && v.type.base != BaseType::Bool) {
        for (int& s : out.slots) {
            const int d = NewSlot();
            Emit(Op::Ne, d, s, Constant(0.0f));
            s = d;
        }
    }
    return out;
}

void CodeGen::GenDecl(const VarDecl& v)
{
    Value value = NewValue(v.type);
    if (v.init) {
        const Expr& init = *v.init;
        // A brace list flattens every argument into scalar slots, each converted to the innermost
        // base type, and moves them in order: float2x2 m = {1, 2, float2(3, 4)} fills four slots
        // with 1, 2, 3, 4.
        if (init.kind == Expr::Kind::Construct && init.op == "{}") {
            Value list;
            list.type = v.type;
            const Type scalar = Type::Scalar(v.type.Innermost().base);
            for (const auto& a : init.args) {
                const Value loaded = Rvalue(*a);
                for (int slot : loaded.slots) {
                    Value one;
                    one.type = Type::Scalar(a->type.base);
                    one.slots.push_back(slot);
                    list.slots.push_back(Convert(one, scalar).slots[0]);
                }
            }
            for (size_t i = 0; i < value.slots.size(); ++i) {
                Emit(Op::Mov, value.slots[i], list.slots[i]);
            }
        } else {
            Store(value, Gen(init), init.line);
        }
    }
    // The binding replaces any earlier one for the same declaration, as when a function is inlined
    // again, so each inlining uses its own slots.
    mVars[&v] = value;
}

void CodeGen::GenStatement(const Stmt& s)
{
    // Each statement counts one nesting level toward the guard's limit, as each expression does in
    // Gen.
    const NestingGuard guard(*this, s.line);
    switch (s.kind) {
    case Stmt::Kind::Block:
        for (const auto& child : s.body) {
            GenStatement(*child);
        }
        return;
    case Stmt::Kind::Decl:
        for (const auto& v : s.decls) {
            GenDecl(*v);
        }
        return;
    case Stmt::Kind::Expr:
        Gen(*s.expr);
        return;
    case Stmt::Kind::If: {
        const Value c = Rvalue(*s.cond);
        // Only the condition's first slot is tested; with an else, the then part ends in a jump
        // over it and the skip jump lands on the else part.
        const size_t skip = Emit(Op::JumpIfZero, 0, c.slots[0]);
        GenStatement(*s.then);
        if (s.other) {
            const size_t over = Emit(Op::Jump, 0);
            Patch(skip, mExe->code.size());
            GenStatement(*s.other);
            Patch(over, mExe->code.size());
        } else {
            Patch(skip, mExe->code.size());
        }
        return;
    }
    case Stmt::Kind::For:
    case Stmt::Kind::While: {
        if (s.init) {
            GenStatement(*s.init);
        }
        mLoops.emplace_back();
        // top is the condition, so each pass tests again and a false test leaves through the break
        // list. Continue lands on the step expression, so a for loop's step still runs.
        const size_t top = mExe->code.size();
        if (s.cond) {
            const Value c = Rvalue(*s.cond);
            mLoops.back().breaks.push_back(Emit(Op::JumpIfZero, 0, c.slots[0]));
        }
        GenStatement(*s.then);
        const size_t cont = mExe->code.size();
        if (s.expr) {
            Gen(*s.expr);
        }
        Emit(Op::Jump, int(top));
        const size_t end = mExe->code.size();
        for (size_t b : mLoops.back().breaks) {
            Patch(b, end);
        }
        for (size_t c : mLoops.back().continues) {
            Patch(c, cont);
        }
        mLoops.pop_back();
        return;
    }
    case Stmt::Kind::DoWhile: {
        mLoops.emplace_back();
        const size_t top = mExe->code.size();
        GenStatement(*s.then);
        // Here continue lands on the condition, and the body runs once before any test.
        const size_t cont = mExe->code.size();
        const Value c = Rvalue(*s.cond);
        const size_t exit = Emit(Op::JumpIfZero, 0, c.slots[0]);
        Emit(Op::Jump, int(top));
        const size_t end = mExe->code.size();
        Patch(exit, end);
        for (size_t b : mLoops.back().breaks) {
            Patch(b, end);
        }
        for (size_t cc : mLoops.back().continues) {
            Patch(cc, cont);
        }
        mLoops.pop_back();
        return;
    }
    case Stmt::Kind::Return: {
        // The value first: a call in it pushes frames and may move mFrames' storage.
        if (s.expr) {
            const Value value = Gen(*s.expr);
            Store(mFrames.back().result, value, s.line);
        }
        // Whoever pushed the frame, Run or GenCall, patches this jump to the end of that
        // function's code.
        mFrames.back().returns.push_back(Emit(Op::Jump, 0));
        return;
    }
    case Stmt::Kind::Break:
        // GenCall empties mLoops while it inlines a body, so break and continue reach only loops
        // of their own function.
        mLoops.back().breaks.push_back(Emit(Op::Jump, 0));
        return;
    case Stmt::Kind::Continue:
        mLoops.back().continues.push_back(Emit(Op::Jump, 0));
        return;
    case Stmt::Kind::Discard:
        if (mExe->vertex) {
            throw CompileError(s.line, "'discard' in a vertex program");
        }
        Emit(Op::Discard, 0);
        return;
    case Stmt::Kind::Empty:
        return;
    }
}

Value CodeGen::Gen(const Expr& e)
{
    const NestingGuard guard(*this, e.line);
    switch (e.kind) {
    case Expr::Kind::Literal: {
        Value v;
        v.type = e.type;
        v.slots.push_back(Constant(float(e.number)));
        return v;
    }
    case Expr::Kind::Ident: {
        auto found = mVars.find(e.var);
        if (found == mVars.end()) {
            throw CompileError(e.line, "'" + e.op + "' is used before its declaration");
        }
        // The variable's own slots come back, not a copy, so an assignment through this value
        // writes the variable.
        return found->second;
    }
    case Expr::Kind::Unary: {
        const Value a = Rvalue(*e.args[0]);
        if (e.op == "+") {
            return a;
        }
        // Minus becomes Neg and every other operator but plus becomes Not.
        return Componentwise(e.op == "-" ? Op::Neg : Op::Not, {a}, e.type);
    }
    case Expr::Kind::Binary:
        return GenBinary(e);
    case Expr::Kind::Assign:
        return GenAssign(e);
    case Expr::Kind::Ternary: {
        // Both arms are generated and run whatever the condition, and Select picks per slot, so
        // side effects of both arms happen.
        const Value c = Rvalue(*e.args[0]);
        const Value a = Convert(Rvalue(*e.args[1]), e.type);
        const Value b = Convert(Rvalue(*e.args[2]), e.type);
        if (!e.type.IsNumeric()) {
            // Structs and arrays: select element by element on the one condition.
            Value out = NewValue(e.type);
            for (size_t i = 0; i < out.slots.size(); ++i) {
                Emit(Op::Select, out.slots[i], c.slots[0], a.slots[i], b.slots[i]);
            }
            return out;
        }
        return Componentwise(Op::Select, {c, a, b}, e.type);
    }
    case Expr::Kind::Call:
        return e.function ? GenCall(e) : GenIntrinsic(e);
    case Expr::Kind::Construct: {
        Value v;
        v.type = e.type;
        for (const auto& a : e.args) {
            Value av = Rvalue(*a);
            v.slots.insert(v.slots.end(), av.slots.begin(), av.slots.end());
        }
        if (v.slots.size() == 1 && e.type.Components() > 1) {
            v = Broadcast(v, e.type);
        }
        Value typed = v;
        typed.type = e.type;
        // Base conversion only (the component count already matches).
        Type same = e.type;
        // Tagging an int or bool target as float makes Convert emit its truncation or its compare
        // with 0 on every slot: int2(1.5, 2) gives 1 and 2.
        same.base = e.type.base == BaseType::Int || e.type.base == BaseType::Bool ? BaseType::Float
                                                                                 : e.type.base;
        typed.type = same;
        return Convert(typed, e.type);
    }
    case Expr::Kind::Cast: {
        Value v = Rvalue(*e.args[0]);
        if (TypeCheck::Convertible(e.args[0]->type, e.type)) {
            return Convert(v, e.type);
        }
        // Same number of components in another shape (float4 <-> float2x2).
        v.type = e.type;
        return v;
    }
    case Expr::Kind::Index:
        return GenIndex(e);
    case Expr::Kind::Member: {
        Value base = Gen(*e.args[0]);
        if (e.memberIndex >= 0) {
            const StructDef* def = e.args[0]->type.structDef;
            // Counts slots and sampler units of the members before this one: in struct { float3 a;
            // float b; } member b starts at slot 3.
            int first = 0;
            int firstSampler = 0;
            for (int i = 0; i < e.memberIndex; ++i) {
                first += def->members[size_t(i)].type.SlotCount();
                firstSampler += def->members[size_t(i)].type.SamplerCount();
            }
            Value m = Element(base, first, e.type.SlotCount(), e.type);
            const int ns = e.type.SamplerCount();
            if (ns > 0) {
                m.samplers.assign(base.samplers.begin() + firstSampler,
                                  base.samplers.begin() + firstSampler + ns);
            }
            return m;
        }
        Value v;
        v.type = e.type;
        v.offsetSlot = base.offsetSlot;
        v.maxOffset = base.maxOffset;
        // Each component picks one slot, and .xx repeats one; the offset is kept, so a swizzle of
        // an element picked at run time stays indexed and assignable.
        for (int c : e.swizzle) {
            v.slots.push_back(base.slots[size_t(c)]);
        }
        return v;
    }
    case Expr::Kind::PreIncDec:
    case Expr::Kind::PostIncDec: {
        const Value target = Gen(*e.args[0]);
        const Value old = Load(target);
        // The old value goes to fresh slots because Store overwrites the target and the post form
        // answers what it held: x at 3 gives saved 3, stores 4, answers 3.
        Value saved = NewValue(e.type);
        for (size_t i = 0; i < old.slots.size(); ++i) {
            Emit(Op::Mov, saved.slots[i], old.slots[i]);
        }
        Value next = NewValue(e.type);
        const int one = Constant(1.0f);
        for (size_t i = 0; i < old.slots.size(); ++i) {
            Emit(e.op == "++" ? Op::Add : Op::Sub, next.slots[i], saved.slots[i], one);
        }
        Store(target, next, e.line);
        return e.kind == Expr::Kind::PreIncDec ? next : saved;
    }
    }
    return Value();
}

Value CodeGen::Componentwise(Op op, const std::vector<Value>& args, const Type& type)
{
    std::vector<Value> ops;
    for (const Value& a : args) {
        Value l = Load(a);
        // A one-slot operand is broadcast to the result's count, so float3 + float adds the scalar
        // to each component.
        ops.push_back(l.slots.size() == 1 && type.Components() > 1 ? Broadcast(l, type) : l);
    }
    Value out;
    out.type = type;
    const int n = type.Components();
    for (int i = 0; i < n; ++i) {
        const int d = NewSlot();
        // Operand fields beyond those given get slot number 0.
        auto s = [&](size_t k) { return k < ops.size() ? ops[k].slots[size_t(i)] : 0; };
        Emit(op, d, s(0), s(1), s(2));
        out.slots.push_back(d);
    }
    return out;
}

Value CodeGen::GenBinary(const Expr& e)
{
    // A chain of operators ("a + b + c ..." is a left spine) is generated without recursion.
    std::vector<const Expr*> spine;
    // Only the left operand is followed: (a + b) + c gives the spine [(a + b) + c, a + b], a is
    // generated first, then each operator is finished from the innermost out. A chain leaning
    // right still recurses.
    for (const Expr* x = &e; x->kind == Expr::Kind::Binary; x = x->args[0].get()) {
        spine.push_back(x);
    }
    Value left = Gen(*spine.back()->args[0]);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        left = FinishBinary(**it, left);
    }
    return left;
}

Value CodeGen::FinishBinary(const Expr& e, const Value& left)
{
    if (e.op == ",") {
        // The left operand's instructions are already emitted; only the right operand's value is
        // kept.
        return Gen(*e.args[1]);
    }
    static const struct { const char* text; Op op; bool swap; } Ops[] = {
        {"+", Op::Add, false}, {"-", Op::Sub, false}, {"*", Op::Mul, false}, {"/", Op::Div, false},
        {"%", Op::Fmod, false}, {"<", Op::Lt, false}, {"<=", Op::Le, false}, {">", Op::Gt, false},
        {">=", Op::Ge, false}, {"==", Op::Eq, false}, {"!=", Op::Ne, false}, {"&&", Op::And, false},
        {"||", Op::Or, false}};
    // Operands take the combined shape; comparisons compare in the operands' own base type.
    Type operandType = e.type;
    // A bool result from operands that are not both bool is a comparison, so both sides become
    // float of the combined shape: int < int compares floats.
    const bool compare = e.type.base == BaseType::Bool &&
                         !(e.args[0]->type.base == BaseType::Bool &&
                           e.args[1]->type.base == BaseType::Bool);
    if (compare) {
        operandType.base = BaseType::Float;
    }
    const Value a = Convert(left, operandType);
    // The right operand is always generated, so && and || evaluate both sides.
    const Value b = Convert(Rvalue(*e.args[1]), operandType);
    for (const auto& o : Ops) {
        if (e.op == o.text) {
            Value r = Componentwise(o.op, {a, b}, e.type);
            // Int division divides as float, then truncates: 7 / 2 gives 3.5, then 3.
            if (e.type.base == BaseType::Int && o.op == Op::Div) {
                for (int& s : r.slots) {
                    const int d = NewSlot();
                    Emit(Op::Trunc, d, s);
                    s = d;
                }
            }
            return r;
        }
    }
    throw CompileError(e.line, "operator '" + e.op + "' is not supported");
}

Value CodeGen::GenAssign(const Expr& e)
{
    const Value target = Gen(*e.args[0]);
    Value value;
    if (e.op == "=") {
        value = Gen(*e.args[1]);
    } else {
        static const struct { const char* text; Op op; } Ops[] = {
            {"+=", Op::Add}, {"-=", Op::Sub}, {"*=", Op::Mul}, {"/=", Op::Div}};
        Op op = Op::Add;
        for (const auto& o : Ops) {
            if (e.op == o.text) {
                op = o.op;
            }
        }
        // A scalar target with a vector right side keeps its first component, so f += float3(1, 2,
        // 3) adds 1; otherwise the right side takes the target's type.
        const Value right = Convert(Rvalue(*e.args[1]), e.args[0]->type.Components() == 1 &&
                                                                e.args[1]->type.Components() > 1
                                                            ? Type::Scalar(e.args[0]->type.base)
                                                            : e.args[0]->type);
        value = Componentwise(op, {Load(target), right}, e.args[0]->type);
    }
    Store(target, value, e.line);
    // The answer is the stored target loaded to direct slots, so a = b = c chains the stored
    // value.
    return Load(target);
}

Value CodeGen::GenIndex(const Expr& e)
{
    Value base = Gen(*e.args[0]);
    const Type& bt = e.args[0]->type;
    int count = 0;
    int elementSlots = 0;
    // Arrays step by elements of the first dimension, matrices by rows of cols slots, vectors by
    // single components.
    if (bt.IsArray()) {
        count = bt.arrayDims[0];
        elementSlots = bt.Element().SlotCount();
    } else if (bt.IsMatrix()) {
        count = bt.rows;
        elementSlots = bt.cols;
    } else {
        count = bt.cols;
        elementSlots = 1;
    }
    const int elementSamplers = bt.IsArray() ? bt.Element().SamplerCount() : 0;
    const Expr& index = *e.args[1];
    // A literal index, or minus a literal, is checked now: v[4] or v[-1] on a float4 is a compile
    // error, and the element is picked with no instructions.
    if (index.kind == Expr::Kind::Literal ||
        (index.kind == Expr::Kind::Unary && index.op == "-" &&
         index.args[0]->kind == Expr::Kind::Literal)) {
        const double n = index.kind == Expr::Kind::Literal ? index.number : -index.args[0]->number;
        if (n < 0 || n >= count) {
            throw CompileError(e.line, "index " + std::to_string(int(n)) + " is out of bounds of '" +
                                           bt.ToString() + "'");
        }
        const int i = int(n);
        Value v = Element(base, i * elementSlots, elementSlots, e.type);
        if (elementSamplers > 0) {
            v.samplers.assign(base.samplers.begin() + i * elementSamplers,
                              base.samplers.begin() + (i + 1) * elementSamplers);
        }
        return v;
    }
    if (elementSamplers > 0) {
        throw CompileError(e.line, "samplers can only be indexed with constants");
    }
    // Run-time index: the elements must be evenly spaced; copy the value when they are not,
    // or when it is itself an element picked at run time (the copy holds the picked element).
    bool even = base.offsetSlot < 0;
    // Even means element el's k-th slot sits at element 0's k-th slot plus el times the stride,
    // the gap between elements 0 and 1: float3 a[2] in slots 10 to 15 has stride 3, and 13 = 10 +
    // 3.
    int stride = count > 1 ? base.slots[size_t(elementSlots)] - base.slots[0] : elementSlots;
    for (int el = 0; el < count && even; ++el) {
        for (int k = 0; k < elementSlots; ++k) {
            if (base.slots[size_t(el * elementSlots + k)] != base.slots[size_t(k)] + el * stride) {
                even = false;
                break;
            }
        }
    }
    if (!even) {
        // The copy takes consecutive fresh slots, so its stride is the element's slot count.
        const Value loaded = Load(base);
        Value copy = NewValue(bt);
        for (size_t i = 0; i < copy.slots.size(); ++i) {
            Emit(Op::Mov, copy.slots[i], loaded.slots[i]);
        }
        base = copy;
        stride = elementSlots;
    }
    const Value idx = Rvalue(index);
    const int fl = NewSlot();
    // The index is floored and clamped to 0 through count - 1, then scaled by the stride: 5.7 on a
    // float4 becomes 3, offset 3.
    Emit(Op::Floor, fl, idx.slots[0]);
    const int lo = NewSlot();
    Emit(Op::Max, lo, fl, Constant(0.0f));
    const int hi = NewSlot();
    Emit(Op::Min, hi, lo, Constant(float(count - 1)));
    const int off = NewSlot();
    Emit(Op::Mul, off, hi, Constant(float(stride)));
    // The result is element 0 with the offset slot; maxOffset is the largest offset the clamp
    // allows.
    Value v = Element(base, 0, elementSlots, e.type);
    v.offsetSlot = off;
    v.maxOffset = (count - 1) * stride;
    return v;
}

Value CodeGen::GenCall(const Expr& e)
{
    const FunctionDecl* f = e.function;
    // Inlining a function already on the frame stack would never end, so direct and indirect
    // recursion are refused.
    for (const Frame& fr : mFrames) {
        if (fr.function == f) {
            throw CompileError(e.line, "recursive call of function '" + f->name + "'");
        }
    }
    std::vector<Value> args;
    for (const auto& a : e.args) {
        // Gen keeps variables' own slots, so out parameters can be written back to their arguments
        // after the body.
        args.push_back(Gen(*a));
    }
    std::vector<Value> params;
    for (size_t i = 0; i < f->params.size(); ++i) {
        const VarDecl& p = *f->params[i];
        if (p.type.SamplerCount() > 0) {
            Value sv = args[i];
            sv.type = p.type;
            params.push_back(sv); // samplers are passed by unit
        } else {
            // Other parameters get fresh slots; only in and inout ones are filled from the
            // argument.
            Value pv = NewValue(p.type);
            if (p.isIn) {
                Store(pv, args[i], e.line);
            }
            params.push_back(pv);
        }
    }
    for (size_t i = 0; i < f->params.size(); ++i) {
        mVars[f->params[i].get()] = params[i];
    }
    Frame frame;
    frame.function = f;
    frame.result = NewValue(f->returnType);
    mFrames.push_back(frame);
    std::vector<LoopLabels> outerLoops;
    // The caller's loops are set aside while the body is generated and put back after.
    outerLoops.swap(mLoops);
    for (const auto& s : f->body->body) {
        GenStatement(*s);
    }
    mLoops.swap(outerLoops);
    const size_t end = mExe->code.size();
    for (size_t r : mFrames.back().returns) {
        Patch(r, end);
    }
    Value result = mFrames.back().result;
    mFrames.pop_back();
    for (size_t i = 0; i < f->params.size(); ++i) {
        if (f->params[i]->isOut) {
            // Out and inout values are copied back after the point the returns jump to, so every
            // return path does it.
            Store(args[i], params[i], e.line);
        }
    }
    return result;
}

bool CodeGen::IsRead(const std::vector<int>& slots) const
{
    // Answers from the dead-code pass that Run ends with.
    return mDeadCode.IsRead(slots);
}

bool CodeGen::IsSamplerUsed(int unit) const
{
    return mDeadCode.IsSamplerUsed(unit);
}

} // namespace Cg
