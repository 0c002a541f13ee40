// Intrinsic calls for CodeGen: each built-in function lowered to instructions.
#include "Cg/CodeGen.h"

#include "Cg/CompileError.h"

#include <algorithm>

namespace Cg {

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

} // namespace Cg
