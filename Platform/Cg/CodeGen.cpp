#include "Cg/CodeGen.h"

#include "Cg/CompileError.h"
#include "Cg/TypeCheck.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace Cg {

namespace {

struct SemanticInfo {
    const char* name;
    int usage;
};

// Semantic names and their declaration usages; a trailing number is the usage index.
const SemanticInfo Semantics[] = {
    {"POSITION", UsagePosition}, {"BLENDWEIGHT", UsageBlendWeight},
    {"BLENDINDICES", UsageBlendIndices}, {"NORMAL", UsageNormal}, {"PSIZE", UsagePSize},
    {"TEXCOORD", UsageTexCoord}, {"TANGENT", UsageTangent}, {"BINORMAL", UsageBinormal},
    {"TESSFACTOR", UsageTessFactor}, {"POSITIONT", UsagePositionT}, {"COLOR", UsageColor},
    {"COLOUR", UsageColor}, {"DIFFUSE", UsageColor}, {"FOG", UsageFog}, {"DEPTH", UsageDepth},
    {"WPOS", UsagePosition}, {"VPOS", UsagePosition}};

bool ParseSemantic(const std::string& semantic, int& usage, int& index)
{
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) {
        --digits;
    }
    const std::string name = semantic.substr(0, digits);
    index = digits < semantic.size() ? std::atoi(semantic.c_str() + digits) : 0;
    if (name == "SPECULAR") {
        usage = UsageColor;
        index = 1;
        return true;
    }
    for (const SemanticInfo& s : Semantics) {
        if (name == s.name) {
            usage = s.usage;
            return index < 16;
        }
    }
    return false;
}

SamplerKind KindOf(BaseType base)
{
    switch (base) {
    case BaseType::Sampler1D: return SamplerKind::Tex1D;
    case BaseType::Sampler3D: return SamplerKind::Tex3D;
    case BaseType::SamplerCube: return SamplerKind::Cube;
    case BaseType::SamplerRect: return SamplerKind::Rect;
    default: return SamplerKind::Tex2D;
    }
}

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

int CodeGen::NewSlot()
{
    mExe->initialSlots.push_back(0.0f);
    return mSlots++;
}

int CodeGen::Constant(float value)
{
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

Value CodeGen::UniformValue(const Type& type, int& reg, int& sampler)
{
    Value v;
    v.type = type;
    const Type inner = type.Innermost();
    for (int e = 0; e < type.ElementCount(); ++e) {
        if (inner.base == BaseType::Struct) {
            for (const StructMember& m : inner.structDef->members) {
                Value mv = UniformValue(m.type, reg, sampler);
                v.slots.insert(v.slots.end(), mv.slots.begin(), mv.slots.end());
                v.samplers.insert(v.samplers.end(), mv.samplers.begin(), mv.samplers.end());
            }
        } else if (inner.IsSampler()) {
            v.samplers.push_back(sampler);
            SamplerBinding binding;
            binding.unit = sampler++;
            binding.kind = KindOf(inner.base);
            mExe->samplers.push_back(binding);
        } else {
            for (int r = 0; r < inner.rows; ++r) {
                for (int c = 0; c < inner.cols; ++c) {
                    v.slots.push_back(reg * 4 + c);
                }
                ++reg;
            }
        }
    }
    return v;
}

void CodeGen::IoValue(const Type& type, const std::string& semantic, bool input, int line,
                      Value& value, std::vector<int>& bindings, const StructDef* within)
{
    if (type.IsStruct()) {
        for (const StructMember& m : type.structDef->members) {
            IoValue(m.type, m.semantic, input, m.line, value, bindings, type.structDef);
        }
        return;
    }
    if (!type.IsNumeric() || type.IsMatrix()) {
        throw CompileError(line, "varying '" + type.ToString() + "' is not supported");
    }
    if (semantic.empty()) {
        throw CompileError(line, std::string("varying ") + (within ? "member" : "parameter") +
                                     " without a semantic");
    }
    int usage = 0;
    int index = 0;
    if (!ParseSemantic(semantic, usage, index)) {
        throw CompileError(line, "unknown semantic '" + semantic + "'");
    }
    auto& list = input ? mExe->inputs : mExe->outputs;
    for (const IoBinding& b : list) {
        if (b.usage == usage && b.usageIndex == index) {
            throw CompileError(line, "semantic '" + semantic + "' is used twice");
        }
    }
    IoBinding b;
    b.usage = usage;
    b.usageIndex = index;
    b.count = type.Components();
    b.slot = NewSlot();
    for (int i = 1; i < b.count; ++i) {
        NewSlot();
    }
    for (int i = 0; i < b.count; ++i) {
        value.slots.push_back(b.slot + i);
    }
    bindings.push_back(int(list.size()));
    list.push_back(b);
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
    mExe->code[at].d = int(target);
}

std::shared_ptr<Executable> CodeGen::Run(const TranslationUnit& unit, const FunctionDecl& entry,
                                         bool vertex)
{
    mExe = std::make_shared<Executable>();
    mExe->vertex = vertex;

    // Registers and sampler units first, in declaration order: globals, then entry parameters.
    int reg = 0;
    int sampler = 0;
    std::vector<const VarDecl*> statics;
    for (const auto& g : unit.globals) {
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
    mSlots = 4 * reg;
    mExe->initialSlots.assign(size_t(mSlots), 0.0f);

    // Varying parameters in their declaration order among the uniform ones.
    std::vector<ParameterLayout> ordered;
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
    const size_t end = mExe->code.size();
    for (size_t r : mFrames.back().returns) {
        Patch(r, end);
    }
    mFrames.pop_back();
    for (const auto& io : inouts) {
        Store(io.second, mVars[io.first], entry.line);
    }
    RemoveDeadCode();
    return mExe;
}

Value CodeGen::Element(const Value& v, int first, int count, const Type& type) const
{
    Value e;
    e.type = type;
    e.slots.assign(v.slots.begin() + first, v.slots.begin() + first + count);
    e.offsetSlot = v.offsetSlot;
    e.maxOffset = v.maxOffset;
    return e;
}

Value CodeGen::Load(const Value& v)
{
    if (v.offsetSlot < 0) {
        return v;
    }
    Value out;
    out.type = v.type;
    out.samplers = v.samplers;
    for (int s : v.slots) {
        const int d = NewSlot();
        Emit(Op::LoadIdx, d, s, v.offsetSlot, 0, v.maxOffset);
        out.slots.push_back(d);
    }
    return out;
}

void CodeGen::Store(const Value& dst, const Value& srcIn, int line)
{
    Value src = Convert(Load(srcIn), dst.type);
    if (src.slots.size() != dst.slots.size()) {
        throw CompileError(line, "cannot assign '" + srcIn.type.ToString() + "' to '" +
                                     dst.type.ToString() + "'");
    }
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
    out.slots.assign(size_t(n), v.slots.empty() ? Constant(0.0f) : v.slots[0]);
    return out;
}

Value CodeGen::Convert(const Value& vIn, const Type& to)
{
    Value v = Load(vIn);
    if (!to.IsNumeric() || !v.type.IsNumeric()) {
        v.type = to;
        return v;
    }
    Value out;
    if (v.type.shape == Shape::Scalar && to.Components() > 1) {
        out = Broadcast(v, to);
    } else if (v.type.shape == Shape::Matrix && to.shape == Shape::Matrix) {
        out.type = to;
        for (int r = 0; r < to.rows; ++r) {
            for (int c = 0; c < to.cols; ++c) {
                out.slots.push_back(v.slots[size_t(r * v.type.cols + c)]);
            }
        }
    } else {
        out.type = to;
        out.slots.assign(v.slots.begin(), v.slots.begin() + std::min<size_t>(v.slots.size(),
                                                                            size_t(to.Components())));
    }
    out.type = to;
    const bool fromIntegral = v.type.IsIntegral();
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
    mVars[&v] = value;
}

void CodeGen::GenStatement(const Stmt& s)
{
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
        mFrames.back().returns.push_back(Emit(Op::Jump, 0));
        return;
    }
    case Stmt::Kind::Break:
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
        return found->second;
    }
    case Expr::Kind::Unary: {
        const Value a = Rvalue(*e.args[0]);
        if (e.op == "+") {
            return a;
        }
        return Componentwise(e.op == "-" ? Op::Neg : Op::Not, {a}, e.type);
    }
    case Expr::Kind::Binary:
        return GenBinary(e);
    case Expr::Kind::Assign:
        return GenAssign(e);
    case Expr::Kind::Ternary: {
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
        for (int c : e.swizzle) {
            v.slots.push_back(base.slots[size_t(c)]);
        }
        return v;
    }
    case Expr::Kind::PreIncDec:
    case Expr::Kind::PostIncDec: {
        const Value target = Gen(*e.args[0]);
        const Value old = Load(target);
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
        ops.push_back(l.slots.size() == 1 && type.Components() > 1 ? Broadcast(l, type) : l);
    }
    Value out;
    out.type = type;
    const int n = type.Components();
    for (int i = 0; i < n; ++i) {
        const int d = NewSlot();
        auto s = [&](size_t k) { return k < ops.size() ? ops[k].slots[size_t(i)] : 0; };
        Emit(op, d, s(0), s(1), s(2));
        out.slots.push_back(d);
    }
    return out;
}

Value CodeGen::GenBinary(const Expr& e)
{
    if (e.op == ",") {
        Gen(*e.args[0]);
        return Gen(*e.args[1]);
    }
    static const struct { const char* text; Op op; bool swap; } Ops[] = {
        {"+", Op::Add, false}, {"-", Op::Sub, false}, {"*", Op::Mul, false}, {"/", Op::Div, false},
        {"%", Op::Fmod, false}, {"<", Op::Lt, false}, {"<=", Op::Le, false}, {">", Op::Gt, false},
        {">=", Op::Ge, false}, {"==", Op::Eq, false}, {"!=", Op::Ne, false}, {"&&", Op::And, false},
        {"||", Op::Or, false}};
    // Operands take the combined shape; comparisons compare in the operands' own base type.
    Type operandType = e.type;
    const bool compare = e.type.base == BaseType::Bool &&
                         !(e.args[0]->type.base == BaseType::Bool &&
                           e.args[1]->type.base == BaseType::Bool);
    if (compare) {
        operandType.base = BaseType::Float;
    }
    const Value a = Convert(Rvalue(*e.args[0]), operandType);
    const Value b = Convert(Rvalue(*e.args[1]), operandType);
    for (const auto& o : Ops) {
        if (e.op == o.text) {
            Value r = Componentwise(o.op, {a, b}, e.type);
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
        const Value right = Convert(Rvalue(*e.args[1]), e.args[0]->type.Components() == 1 &&
                                                                e.args[1]->type.Components() > 1
                                                            ? Type::Scalar(e.args[0]->type.base)
                                                            : e.args[0]->type);
        value = Componentwise(op, {Load(target), right}, e.args[0]->type);
    }
    Store(target, value, e.line);
    return Load(target);
}

Value CodeGen::GenIndex(const Expr& e)
{
    Value base = Gen(*e.args[0]);
    const Type& bt = e.args[0]->type;
    int count = 0;
    int elementSlots = 0;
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
    Emit(Op::Floor, fl, idx.slots[0]);
    const int lo = NewSlot();
    Emit(Op::Max, lo, fl, Constant(0.0f));
    const int hi = NewSlot();
    Emit(Op::Min, hi, lo, Constant(float(count - 1)));
    const int off = NewSlot();
    Emit(Op::Mul, off, hi, Constant(float(stride)));
    Value v = Element(base, 0, elementSlots, e.type);
    v.offsetSlot = off;
    v.maxOffset = (count - 1) * stride;
    return v;
}

Value CodeGen::GenCall(const Expr& e)
{
    const FunctionDecl* f = e.function;
    for (const Frame& fr : mFrames) {
        if (fr.function == f) {
            throw CompileError(e.line, "recursive call of function '" + f->name + "'");
        }
    }
    std::vector<Value> args;
    for (const auto& a : e.args) {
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
            Store(args[i], params[i], e.line);
        }
    }
    return result;
}

Value CodeGen::Dot(const Value& a, const Value& b, int count)
{
    const int d = NewSlot();
    Emit(Op::Mul, d, a.slots[0], b.slots[0]);
    int acc = d;
    for (int i = 1; i < count; ++i) {
        const int n = NewSlot();
        Emit(Op::Mad, n, a.slots[size_t(i)], b.slots[size_t(i)], acc);
        acc = n;
    }
    Value v;
    v.type = Type::Scalar(BaseType::Float);
    v.slots.push_back(acc);
    return v;
}

Value CodeGen::GenIntrinsic(const Expr& e)
{
    const Type& t = e.type;
    auto argAs = [&](size_t i, const Type& to) { return Convert(Rvalue(*e.args[i]), to); };
    auto floating = [](Type x) {
        if (x.IsIntegral()) {
            x.base = BaseType::Float;
        }
        return x;
    };
    switch (e.intrinsic) {
    case Intrinsic::Mul: {
        const Type& at = e.args[0]->type;
        const Type& bt = e.args[1]->type;
        if (at.shape == Shape::Scalar || bt.shape == Shape::Scalar) {
            return Componentwise(Op::Mul, {argAs(0, floating(at.shape == Shape::Scalar ? at : t)),
                                           argAs(1, floating(bt.shape == Shape::Scalar ? bt : t))},
                                 t);
        }
        const Value a = Rvalue(*e.args[0]);
        const Value b = Rvalue(*e.args[1]);
        // Row-major matrices: element (r, c) at r * cols + c.
        auto mat = [](const Value& m, const Type& mt, int r, int c) {
            return m.slots[size_t(r * mt.cols + c)];
        };
        Value out;
        out.type = t;
        auto sum = [&](int n, auto left, auto right) {
            const int d = NewSlot();
            Emit(Op::Mul, d, left(0), right(0));
            int acc = d;
            for (int k = 1; k < n; ++k) {
                const int nx = NewSlot();
                Emit(Op::Mad, nx, left(k), right(k), acc);
                acc = nx;
            }
            return acc;
        };
        if (at.shape == Shape::Vector && bt.shape == Shape::Matrix) {
            for (int c = 0; c < bt.cols; ++c) {
                out.slots.push_back(sum(bt.rows, [&](int k) { return a.slots[size_t(k)]; },
                                        [&](int k) { return mat(b, bt, k, c); }));
            }
        } else if (at.shape == Shape::Matrix && bt.shape == Shape::Vector) {
            for (int r = 0; r < at.rows; ++r) {
                out.slots.push_back(sum(at.cols, [&](int k) { return mat(a, at, r, k); },
                                        [&](int k) { return b.slots[size_t(k)]; }));
            }
        } else {
            for (int r = 0; r < at.rows; ++r) {
                for (int c = 0; c < bt.cols; ++c) {
                    out.slots.push_back(sum(at.cols, [&](int k) { return mat(a, at, r, k); },
                                            [&](int k) { return mat(b, bt, k, c); }));
                }
            }
        }
        return out;
    }
    case Intrinsic::Dot: {
        const Value a = Rvalue(*e.args[0]);
        const Value b = Rvalue(*e.args[1]);
        const int n = int(std::min(a.slots.size(), b.slots.size()));
        if (a.slots.size() == 1 || b.slots.size() == 1) {
            const Type vt = Type::Vector(BaseType::Float, int(std::max(a.slots.size(), b.slots.size())));
            return Dot(Convert(a, vt), Convert(b, vt), vt.cols);
        }
        return Dot(a, b, n);
    }
    case Intrinsic::Length: {
        const Value a = Rvalue(*e.args[0]);
        const Value d = Dot(a, a, int(a.slots.size()));
        return Componentwise(Op::Sqrt, {d}, t);
    }
    case Intrinsic::Distance: {
        const Type vt = Type::Vector(BaseType::Float, std::min(e.args[0]->type.Components(),
                                                               e.args[1]->type.Components()));
        const Type ct = vt.cols == 1 ? Type::Scalar(BaseType::Float) : vt;
        const Value diff = Componentwise(Op::Sub, {argAs(0, ct), argAs(1, ct)}, ct);
        return Componentwise(Op::Sqrt, {Dot(diff, diff, ct.Components())}, t);
    }
    case Intrinsic::Normalize: {
        const Value a = Rvalue(*e.args[0]);
        const Value inv = Componentwise(Op::Rsqrt, {Dot(a, a, int(a.slots.size()))},
                                        Type::Scalar(BaseType::Float));
        return Componentwise(Op::Mul, {a, inv}, t);
    }
    case Intrinsic::Cross: {
        const Type v3 = Type::Vector(BaseType::Float, 3);
        const Value a = argAs(0, v3);
        const Value b = argAs(1, v3);
        Value out;
        out.type = t;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const int k = (i + 2) % 3;
            const int p = NewSlot();
            Emit(Op::Mul, p, a.slots[size_t(j)], b.slots[size_t(k)]);
            const int q = NewSlot();
            Emit(Op::Mul, q, a.slots[size_t(k)], b.slots[size_t(j)]);
            const int d = NewSlot();
            Emit(Op::Sub, d, p, q);
            out.slots.push_back(d);
        }
        return out;
    }
    case Intrinsic::Lerp: {
        const Value a = argAs(0, t);
        const Value b = argAs(1, t);
        const Value w = Rvalue(*e.args[2]);
        const Value diff = Componentwise(Op::Sub, {b, a}, t);
        return Componentwise(Op::Mad, {Convert(w, w.slots.size() == 1 ? Type::Scalar(BaseType::Float) : t), diff, a}, t);
    }
    case Intrinsic::Clamp: {
        const Value lo = Componentwise(Op::Max, {argAs(0, t), argAs(1, t)}, t);
        return Componentwise(Op::Min, {lo, argAs(2, t)}, t);
    }
    case Intrinsic::Smoothstep: {
        const Value a = argAs(0, t);
        const Value b = argAs(1, t);
        const Value x = argAs(2, t);
        const Value num = Componentwise(Op::Sub, {x, a}, t);
        const Value den = Componentwise(Op::Sub, {b, a}, t);
        const Value s = Componentwise(Op::Sat, {Componentwise(Op::Div, {num, den}, t)}, t);
        Value two;
        two.type = Type::Scalar(BaseType::Float);
        two.slots.push_back(Constant(-2.0f));
        Value three;
        three.type = two.type;
        three.slots.push_back(Constant(3.0f));
        const Value poly = Componentwise(Op::Mad, {two, s, three}, t); // 3 - 2s
        const Value sq = Componentwise(Op::Mul, {s, s}, t);
        return Componentwise(Op::Mul, {sq, poly}, t);
    }
    case Intrinsic::Step: // step(a, x) = x >= a ? 1 : 0
        return Componentwise(Op::Ge, {argAs(1, t), argAs(0, t)}, t);
    case Intrinsic::Reflect: {
        const Value i = argAs(0, t);
        const Value n = argAs(1, t);
        const Value d = Dot(n, i, t.Components());
        Value two;
        two.type = Type::Scalar(BaseType::Float);
        two.slots.push_back(Constant(2.0f));
        const Value k = Componentwise(Op::Mul, {d, two}, Type::Scalar(BaseType::Float));
        const Value kn = Componentwise(Op::Mul, {n, k}, t);
        return Componentwise(Op::Sub, {i, kn}, t);
    }
    case Intrinsic::Transpose: {
        const Value m = Rvalue(*e.args[0]);
        const Type& mt = e.args[0]->type;
        Value out;
        out.type = t;
        for (int r = 0; r < t.rows; ++r) {
            for (int c = 0; c < t.cols; ++c) {
                out.slots.push_back(m.slots[size_t(c * mt.cols + r)]);
            }
        }
        return out;
    }
    case Intrinsic::Tex1D:
    case Intrinsic::Tex2D:
    case Intrinsic::Tex3D:
    case Intrinsic::TexCube:
    case Intrinsic::Tex2DProj:
    case Intrinsic::TexRect: {
        const Value s = Gen(*e.args[0]);
        if (s.samplers.empty()) {
            throw CompileError(e.line, "sampler expected");
        }
        const Value c = Rvalue(*e.args[1]);
        int coords = 2;
        switch (e.intrinsic) {
        case Intrinsic::Tex1D: coords = 1; break;
        case Intrinsic::Tex3D:
        case Intrinsic::TexCube: coords = 3; break;
        case Intrinsic::Tex2DProj: coords = 4; break;
        default: break;
        }
        // Coordinates go to consecutive slots, the result takes four.
        const int first = NewSlot();
        for (int i = 1; i < coords; ++i) {
            NewSlot();
        }
        for (int i = 0; i < coords; ++i) {
            Emit(Op::Mov, first + i, c.slots[size_t(i)]);
        }
        Value out = NewValue(t);
        Emit(Op::Tex, out.slots[0], first, s.samplers[0], coords,
             e.intrinsic == Intrinsic::Tex2DProj ? 1 : 0);
        return out;
    }
    default:
        break;
    }
    static const struct { Intrinsic i; Op op; } Simple[] = {
        {Intrinsic::Saturate, Op::Sat}, {Intrinsic::Min, Op::Min}, {Intrinsic::Max, Op::Max},
        {Intrinsic::Pow, Op::Pow}, {Intrinsic::Exp, Op::Exp}, {Intrinsic::Exp2, Op::Exp2},
        {Intrinsic::Log, Op::Log}, {Intrinsic::Log2, Op::Log2}, {Intrinsic::Sqrt, Op::Sqrt},
        {Intrinsic::Rsqrt, Op::Rsqrt}, {Intrinsic::Sin, Op::Sin}, {Intrinsic::Cos, Op::Cos},
        {Intrinsic::Tan, Op::Tan}, {Intrinsic::Abs, Op::Abs}, {Intrinsic::Frac, Op::Frac},
        {Intrinsic::Floor, Op::Floor}, {Intrinsic::Ceil, Op::Ceil}, {Intrinsic::Sign, Op::Sign},
        {Intrinsic::Fmod, Op::Fmod}};
    for (const auto& s : Simple) {
        if (s.i == e.intrinsic) {
            std::vector<Value> args;
            for (size_t i = 0; i < e.args.size(); ++i) {
                args.push_back(argAs(i, t));
            }
            return Componentwise(s.op, args, t);
        }
    }
    throw CompileError(e.line, "intrinsic '" + e.op + "' is not supported");
}

void CodeGen::RemoveDeadCode()
{
    std::vector<Instruction>& code = mExe->code;
    const size_t slots = size_t(mSlots);
    std::vector<bool> keepSlot(slots, false);
    for (const IoBinding& b : mExe->outputs) {
        for (int i = 0; i < b.count; ++i) {
            keepSlot[size_t(b.slot + i)] = true;
        }
    }
    std::vector<bool> live(code.size(), true);
    auto writes = [](const Instruction& i, int& first, int& count) {
        switch (i.op) {
        case Op::Jump:
        case Op::JumpIfZero:
        case Op::Discard:
        case Op::StoreIdx:
            return false; // effects beyond one result: always kept
        case Op::Tex:
            first = i.d;
            count = 4;
            return true;
        default:
            first = i.d;
            count = 1;
            return true;
        }
    };
    auto reads = [](const Instruction& i, std::vector<bool>& read) {
        auto mark = [&](int s) {
            if (s >= 0 && size_t(s) < read.size()) {
                read[size_t(s)] = true;
            }
        };
        switch (i.op) {
        case Op::Jump:
        case Op::Discard:
            return;
        case Op::JumpIfZero:
            mark(i.a);
            return;
        case Op::LoadIdx:
            for (int k = 0; k <= i.e; ++k) {
                mark(i.a + k);
            }
            mark(i.b);
            return;
        case Op::StoreIdx:
            mark(i.a);
            mark(i.b);
            return;
        case Op::Tex:
            for (int k = 0; k < i.c; ++k) {
                mark(i.a + k);
            }
            return;
        case Op::Mad:
        case Op::Select:
            mark(i.a);
            mark(i.b);
            mark(i.c);
            return;
        case Op::Mov: case Op::Neg: case Op::Not: case Op::Floor: case Op::Ceil: case Op::Frac:
        case Op::Abs: case Op::Sqrt: case Op::Rsqrt: case Op::Exp: case Op::Exp2: case Op::Log:
        case Op::Log2: case Op::Sin: case Op::Cos: case Op::Tan: case Op::Sat: case Op::Sign:
        case Op::Trunc:
            mark(i.a);
            return;
        default:
            mark(i.a);
            mark(i.b);
            return;
        }
    };
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> read(slots, false);
        for (size_t k = 0; k < code.size(); ++k) {
            if (live[k]) {
                reads(code[k], read);
            }
        }
        // A slot written by an indexed store counts as read by whatever reads its array, so keep
        // stores and treat every write into a range some LoadIdx reads as used (marked above).
        for (size_t k = 0; k < code.size(); ++k) {
            int first = 0;
            int count = 0;
            if (!live[k] || !writes(code[k], first, count)) {
                continue;
            }
            bool used = false;
            for (int s = first; s < first + count; ++s) {
                used = used || read[size_t(s)] || keepSlot[size_t(s)];
            }
            if (!used) {
                live[k] = false;
                changed = true;
            }
        }
        if (!changed) {
            mRead = read;
        }
    }
    // Compact, moving jump targets to the next live instruction.
    std::vector<int> newIndex(code.size() + 1, 0);
    int n = 0;
    for (size_t k = 0; k < code.size(); ++k) {
        newIndex[k] = n;
        n += live[k] ? 1 : 0;
    }
    newIndex[code.size()] = n;
    std::vector<Instruction> out;
    out.reserve(size_t(n));
    for (size_t k = 0; k < code.size(); ++k) {
        if (!live[k]) {
            continue;
        }
        Instruction i = code[k];
        if (i.op == Op::Jump || i.op == Op::JumpIfZero) {
            i.d = newIndex[size_t(i.d)];
        }
        out.push_back(i);
    }
    code.swap(out);
    mSamplerUsed.assign(mExe->samplers.size(), false);
    for (const Instruction& i : code) {
        if (i.op == Op::Tex && size_t(i.b) < mSamplerUsed.size()) {
            mSamplerUsed[size_t(i.b)] = true;
        }
    }
    for (IoBinding& b : mExe->inputs) {
        for (int i = 0; i < b.count; ++i) {
            b.referenced = b.referenced || mRead[size_t(b.slot + i)];
        }
    }
    for (IoBinding& b : mExe->outputs) {
        b.referenced = true;
    }
}

bool CodeGen::IsRead(const std::vector<int>& slots) const
{
    for (int s : slots) {
        if (s >= 0 && size_t(s) < mRead.size() && mRead[size_t(s)]) {
            return true;
        }
    }
    return false;
}

bool CodeGen::IsSamplerUsed(int unit) const
{
    return unit >= 0 && size_t(unit) < mSamplerUsed.size() && mSamplerUsed[size_t(unit)];
}

} // namespace Cg
