// Intrinsic calls for CodeGen: each built-in function lowered to instructions.
#include "Cg/CodeGen.h"

#include "Cg/CompileError.h"

#include <algorithm>
#include <limits>

namespace Cg {

namespace {

constexpr float Pi = 3.14159265358979323846f;

// Relies on the Intrinsic enumeration order: every intrinsic from Tex1D onward is treated as a
// texture lookup, so new lookups must be added after Tex1D and non-lookups before it.
bool IsTextureLookup(Intrinsic i)
{
    return i >= Intrinsic::Tex1D;
}

} // namespace

// Rejects a built-in call the current stage or shader model cannot run; it returns normally when
// the call is allowed and otherwise throws CompileError with the call's line and name.
// GenIntrinsic calls it first, so nothing is emitted for a refused call.
void CodeGen::RequireProfile(const Expr& e)
{
    const bool vertex = mExe->vertex;
    // Profile name reported in errors, derived from mModel: 30 and above is 3_0, 21 to 29 is 2_x
    // and anything lower is 2_0. For example, a fragment program at model 21 reports ps_2_x.
    const char* const own = vertex ? (mModel >= 30 ? "vs_3_0" : mModel >= 21 ? "vs_2_x" : "vs_2_0")
                                   : (mModel >= 30 ? "ps_3_0" : mModel >= 21 ? "ps_2_x" : "ps_2_0");
    auto refuse = [&](const std::string& why) {
        // Models below 20 are reported as vs_1_1 or ps_1_x instead of the name computed above.
        throw CompileError(e.line, "'" + e.op + "' " + why + " (the program's profile is " +
                                       (mModel < 20 ? (vertex ? "vs_1_1" : "ps_1_x") : own) + ")");
    };
    switch (e.intrinsic) {
    // Derivatives, clip and biased lookups are allowed in fragment programs at every model and
    // refused in vertex programs at every model.
    case Intrinsic::Ddx:
    case Intrinsic::Ddy:
    case Intrinsic::Fwidth:
    case Intrinsic::Clip:
    case Intrinsic::Tex2DBias:
    case Intrinsic::TexCubeBias:
        if (vertex) {
            refuse("is only available in fragment programs");
        }
        return;
    // Gradient lookups need a fragment program and at least model 21, so vs_3_0 refuses them too.
    case Intrinsic::Tex2DGrad:
    case Intrinsic::TexCubeGrad:
        if (vertex || mModel < 21) {
            refuse("needs the ps_2_x or ps_3_0 profile");
        }
        return;
    // Explicit level lookups need model 30 in either stage.
    case Intrinsic::Tex2DLod:
    case Intrinsic::TexCubeLod:
        if (mModel < 30) {
            refuse(vertex ? "needs the vs_3_0 profile" : "needs the ps_3_0 profile");
        }
        return;
    default:
        // Every other lookup is refused only in a vertex program below model 30; non-lookup
        // intrinsics always pass here.
        if (vertex && IsTextureLookup(e.intrinsic) && mModel < 30) {
            refuse("is a texture lookup in a vertex program, which needs the vs_3_0 profile");
        }
        return;
    }
}

// Emits the determinant of an n x n matrix by cofactor expansion and returns the slot holding it.
// m lists the slots row by row, so element (r, k) is m[r * n + k]. For n == 1 the input slot
// itself is returned and no instruction is emitted. Each level of the recursion emits its minors
// first, so the instruction count grows factorially with n.
int CodeGen::Determinant(const std::vector<int>& m, int n)
{
    if (n == 1) {
        return m[0];
    }
    // Expansion along the first row: sum of (-1)^c * m[0][c] * minor(0, c).
    int acc = -1;
    for (int c = 0; c < n; ++c) {
        // The minor for column c keeps rows 1..n-1 and drops column c, giving (n-1)^2 slots in
        // row-major order.
        std::vector<int> minor;
        for (int r = 1; r < n; ++r) {
            for (int k = 0; k < n; ++k) {
                if (k != c) {
                    minor.push_back(m[size_t(r * n + k)]);
                }
            }
        }
        const int sub = Determinant(minor, n - 1);
        const int term = NewSlot();
        Emit(Op::Mul, term, m[size_t(c)], sub);
        // The first term becomes the running sum directly; later terms are added or subtracted by
        // column parity. For a 2x2 matrix [a b; c d] this emits a*d, then b*c, then ad - bc.
        if (acc < 0) {
            acc = term;
            continue;
        }
        const int next = NewSlot();
        Emit(c % 2 == 0 ? Op::Add : Op::Sub, next, acc, term);
        acc = next;
    }
    return acc;
}

// Emits a dot product over count components as one Mul followed by count - 1 Mad instructions that
// accumulate, and returns a float scalar in the final slot.
Value CodeGen::Dot(const Value& a, const Value& b, int count)
{
    // A one-component operand (a scalar, or a float1 that conversion left as it was) stands for
    // every component; a longer one never reads past its own components.
    auto slot = [](const Value& v, int i) {
        // Example: with a float3 and a scalar, every index reads slot 0 of the scalar; with a
        // float2 and count 3, index 2 reads the float2's last slot again.
        return v.slots[v.slots.size() == 1 ? 0 : std::min(size_t(i), v.slots.size() - 1)];
    };
    const int d = NewSlot();
    Emit(Op::Mul, d, slot(a, 0), slot(b, 0));
    int acc = d;
    for (int i = 1; i < count; ++i) {
        const int n = NewSlot();
        Emit(Op::Mad, n, slot(a, i), slot(b, i), acc);
        acc = n;
    }
    Value v;
    v.type = Type::Scalar(BaseType::Float);
    v.slots.push_back(acc);
    return v;
}

// Lowers one built-in call to instructions and returns its result Value (an empty Value for sincos
// and clip). Each case builds on Componentwise, Dot, Convert and Element; intrinsics without a
// dedicated case fall through to the Simple table at the end, and anything not found there throws.
Value CodeGen::GenIntrinsic(const Expr& e)
{
    RequireProfile(e);
    const Type& t = e.type;
    const Type scalar = Type::Scalar(BaseType::Float);
    auto constant = [&](float value) {
        Value v;
        v.type = scalar;
        v.slots.push_back(Constant(value));
        return v;
    };
    // Writes a result to an out argument (sincos, modf, frexp).
    auto output = [&](size_t i, const Value& value) { Store(Gen(*e.args[i]), value, e.line); };
    auto argAs = [&](size_t i, const Type& to) { return Convert(Rvalue(*e.args[i]), to); };
    // Keeps the shape and only turns an integral base type into Float.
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
        // When either operand is a scalar, mul is a componentwise product: the scalar operand
        // keeps its own (floating) type and the other is converted to the result type.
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
        // Emits a chain Mul, Mad, Mad, ... of n products left(k) * right(k) and returns the slot
        // of the total; left and right pick the slots of the k-th factor.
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
        // Row vector times matrix: component c is the sum over the matrix rows of a[k] * b[k][c].
        if (at.shape == Shape::Vector && bt.shape == Shape::Matrix) {
            for (int c = 0; c < bt.cols; ++c) {
                out.slots.push_back(sum(bt.rows, [&](int k) { return a.slots[size_t(k)]; },
                                        [&](int k) { return mat(b, bt, k, c); }));
            }
        } else if (at.shape == Shape::Matrix && bt.shape == Shape::Vector) {
            // Matrix times column vector: component r is the sum over the matrix columns of
            // a[r][k] * b[k].
            for (int r = 0; r < at.rows; ++r) {
                out.slots.push_back(sum(at.cols, [&](int k) { return mat(a, at, r, k); },
                                        [&](int k) { return b.slots[size_t(k)]; }));
            }
        } else {
            // Matrix times matrix: result element (r, c) is row r of a dotted with column c of b,
            // stored row by row.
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
        // A one-component operand is paired with the other operand by converting both to a float
        // vector as long as the longer one; otherwise only the components both operands have are
        // summed.
        if (a.slots.size() == 1 || b.slots.size() == 1) {
            const Type vt = Type::Vector(BaseType::Float, int(std::max(a.slots.size(), b.slots.size())));
            return Dot(Convert(a, vt), Convert(b, vt), vt.cols);
        }
        return Dot(a, b, n);
    }
    case Intrinsic::Length: {
        const Value a = Rvalue(*e.args[0]);
        // Length is the square root of the operand dotted with itself over all its slots.
        const Value d = Dot(a, a, int(a.slots.size()));
        return Componentwise(Op::Sqrt, {d}, t);
    }
    case Intrinsic::Distance: {
        // Only the components both arguments have are compared; a one-component result is handled
        // as a scalar so the subtraction and Dot work on a single slot.
        const Type vt = Type::Vector(BaseType::Float, std::min(e.args[0]->type.Components(),
                                                               e.args[1]->type.Components()));
        const Type ct = vt.cols == 1 ? Type::Scalar(BaseType::Float) : vt;
        const Value diff = Componentwise(Op::Sub, {argAs(0, ct), argAs(1, ct)}, ct);
        return Componentwise(Op::Sqrt, {Dot(diff, diff, ct.Components())}, t);
    }
    case Intrinsic::Normalize: {
        const Value a = Rvalue(*e.args[0]);
        // Scales every component by rsqrt(dot(a, a)); the single-slot factor is applied to each
        // component of a.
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
        // Component i is a[j] * b[k] - a[k] * b[j] with (j, k) cycling through (1, 2), (2, 0) and
        // (0, 1).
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
        // Computes a + w * (b - a) with one Mad per component; a one-slot weight stays scalar so
        // it applies to every component, a longer one is converted to the result type.
        return Componentwise(Op::Mad, {Convert(w, w.slots.size() == 1 ? Type::Scalar(BaseType::Float) : t), diff, a}, t);
    }
    case Intrinsic::Clamp: {
        // First raises x to at least the second argument, then lowers it to at most the third.
        const Value lo = Componentwise(Op::Max, {argAs(0, t), argAs(1, t)}, t);
        return Componentwise(Op::Min, {lo, argAs(2, t)}, t);
    }
    // The normalized position s = saturate((x - a) / (b - a)) is clamped to 0..1 before the cubic
    // s * s * (3 - 2s) is applied.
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
        // The scalar constants -2 and 3 apply to every component of s.
        const Value poly = Componentwise(Op::Mad, {two, s, three}, t); // 3 - 2s
        const Value sq = Componentwise(Op::Mul, {s, s}, t);
        return Componentwise(Op::Mul, {sq, poly}, t);
    }
    case Intrinsic::Step: // step(a, x) = x >= a ? 1 : 0
        // The operands are passed swapped, so the comparison is x >= a; equal values give 1.
        return Componentwise(Op::Ge, {argAs(1, t), argAs(0, t)}, t);
    case Intrinsic::Reflect: {
        const Value i = argAs(0, t);
        const Value n = argAs(1, t);
        // Computes i - 2 * dot(n, i) * n over the result's components.
        const Value d = Dot(n, i, t.Components());
        Value two;
        two.type = Type::Scalar(BaseType::Float);
        two.slots.push_back(Constant(2.0f));
        const Value k = Componentwise(Op::Mul, {d, two}, Type::Scalar(BaseType::Float));
        const Value kn = Componentwise(Op::Mul, {n, k}, t);
        return Componentwise(Op::Sub, {i, kn}, t);
    }
    case Intrinsic::Sincos: {
        // Results follow the first argument's type with an integral base made Float; sin goes to
        // the second argument, cos to the third, and the call itself yields no value.
        const Type xt = floating(e.args[0]->type);
        const Value x = argAs(0, xt);
        output(1, Componentwise(Op::Sin, {x}, xt));
        output(2, Componentwise(Op::Cos, {x}, xt));
        return Value();
    }
    case Intrinsic::Modf: {
        const Value x = argAs(0, t);
        // Trunc rounds toward zero, so both parts keep the sign of x: -1.25 stores -1 and returns
        // -0.25.
        const Value whole = Componentwise(Op::Trunc, {x}, t);
        output(1, whole);
        return Componentwise(Op::Sub, {x, whole}, t);
    }
    case Intrinsic::Frexp: {
        const Value x = argAs(0, t);
        // The exponent goes to the out argument; the returned mantissa is x scaled by 2 to the
        // negated exponent.
        const Value exponent = Componentwise(Op::FrexpExp, {x}, t);
        output(1, exponent);
        return Componentwise(Op::Ldexp, {x, Componentwise(Op::Neg, {exponent}, t)}, t);
    }
    case Intrinsic::Ldexp:
        return Componentwise(Op::Ldexp, {argAs(0, t), argAs(1, t)}, t);
    case Intrinsic::Atan:
        // atan(x) is computed as atan2(x, 1).
        return Componentwise(Op::Atan2, {argAs(0, t), constant(1.0f)}, t);
    case Intrinsic::Atan2:
        return Componentwise(Op::Atan2, {argAs(0, t), argAs(1, t)}, t);
    case Intrinsic::Radians:
        return Componentwise(Op::Mul, {argAs(0, t), constant(Pi / 180.0f)}, t);
    case Intrinsic::Degrees:
        return Componentwise(Op::Mul, {argAs(0, t), constant(180.0f / Pi)}, t);
    case Intrinsic::Round: // floor(x + 0.5)
        // Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
        return Componentwise(Op::Floor, {Componentwise(Op::Add, {argAs(0, t), constant(0.5f)}, t)},
                             t);
    case Intrinsic::IsNan: {
        const Value x = Rvalue(*e.args[0]);
        // A value compares unequal to itself only when it is NaN.
        return Componentwise(Op::Ne, {x, x}, t);
    }
    case Intrinsic::IsInf:
    case Intrinsic::IsFinite: {
        Type ft = t;
        ft.base = BaseType::Float;
        // Both tests compare the magnitude with positive infinity: equal means infinite, less
        // means finite, and NaN fails both comparisons, so it is reported as neither infinite nor
        // finite.
        const Value magnitude = Componentwise(Op::Abs, {argAs(0, ft)}, ft);
        return Componentwise(e.intrinsic == Intrinsic::IsInf ? Op::Eq : Op::Lt,
                             {magnitude, constant(std::numeric_limits<float>::infinity())}, t);
    }
    case Intrinsic::All:
    case Intrinsic::Any: {
        const Value x = Rvalue(*e.args[0]);
        // The first component is compared with zero; each further component is folded in with And
        // for all or Or for any, one Element at a time.
        Value acc = Componentwise(Op::Ne, {Element(x, 0, 1, scalar), constant(0.0f)}, t);
        for (size_t i = 1; i < x.slots.size(); ++i) {
            acc = Componentwise(e.intrinsic == Intrinsic::All ? Op::And : Op::Or,
                                {acc, Element(x, int(i), 1, scalar)}, t);
        }
        return acc;
    }
    case Intrinsic::Lit: {
        // (1, max(NdotL, 0), NdotL > 0 ? pow(max(NdotH, 0), m) : 0, 1)
        const Value nl = argAs(0, scalar);
        const Value nh = argAs(1, scalar);
        const Value m = argAs(2, scalar);
        const Value zero = constant(0.0f);
        const Value diffuse = Componentwise(Op::Max, {nl, zero}, scalar);
        const Value power =
            Componentwise(Op::Pow, {Componentwise(Op::Max, {nh, zero}, scalar), m}, scalar);
        // The specular term is selected only when NdotL is strictly positive, so a light exactly
        // at the horizon gives 0.
        const Value lit = Componentwise(Op::Gt, {nl, zero}, scalar);
        const Value specular = Componentwise(Op::Select, {lit, power, zero}, scalar);
        Value out;
        out.type = t;
        // The first and last components are the constant 1, built directly from constant slots
        // without instructions.
        out.slots = {Constant(1.0f), diffuse.slots[0], specular.slots[0], Constant(1.0f)};
        return out;
    }
    case Intrinsic::Refract: {
        // cos_i = dot(-i, n); k = 1 - eta^2 (1 - cos_i^2);
        // (eta i + (eta cos_i - sqrt(|k|)) n) where k > 0, else 0 (total internal reflection).
        const Value i = argAs(0, t);
        const Value n = argAs(1, t);
        const Value eta = argAs(2, scalar);
        const Value cosi = Componentwise(Op::Neg, {Dot(i, n, t.Components())}, scalar);
        const Value sin2 = Componentwise(Op::Sub, {constant(1.0f),
                                                   Componentwise(Op::Mul, {cosi, cosi}, scalar)},
                                         scalar);
        const Value eta2 = Componentwise(Op::Mul, {eta, eta}, scalar);
        const Value k = Componentwise(Op::Sub, {constant(1.0f),
                                                Componentwise(Op::Mul, {eta2, sin2}, scalar)},
                                      scalar);
        // The square root is taken of |k| so the instruction is never given a negative operand;
        // when k is not positive the Select below replaces the result with 0.
        const Value root = Componentwise(Op::Sqrt, {Componentwise(Op::Abs, {k}, scalar)}, scalar);
        const Value factor = Componentwise(Op::Sub, {Componentwise(Op::Mul, {eta, cosi}, scalar),
                                                     root},
                                           scalar);
        // One Mad per component computes n * factor + eta * i.
        const Value bent = Componentwise(Op::Mad, {n, factor, Componentwise(Op::Mul, {i, eta}, t)},
                                         t);
        const Value passes = Componentwise(Op::Gt, {k, constant(0.0f)}, scalar);
        return Componentwise(Op::Select, {passes, bent, constant(0.0f)}, t);
    }
    case Intrinsic::Faceforward: {
        // dot(ng, i) < 0 ? n : -n
        const Value n = argAs(0, t);
        const Value i = Rvalue(*e.args[1]);
        const Value ng = Rvalue(*e.args[2]);
        // Only the components both i and ng have enter the dot product.
        const Value facing = Componentwise(
            Op::Lt, {Dot(ng, i, int(std::min(i.slots.size(), ng.slots.size()))), constant(0.0f)},
            scalar);
        return Componentwise(Op::Select, {facing, n, Componentwise(Op::Neg, {n}, t)}, t);
    }
    case Intrinsic::Clip: {
        // Discards the pixel when any component is negative.
        const Value x = Rvalue(*e.args[0]);
        Value negative = Componentwise(Op::Lt, {Element(x, 0, 1, scalar), constant(0.0f)}, scalar);
        for (size_t i = 1; i < x.slots.size(); ++i) {
            const Value below =
                Componentwise(Op::Lt, {Element(x, int(i), 1, scalar), constant(0.0f)}, scalar);
            negative = Componentwise(Op::Or, {negative, below}, scalar);
        }
        // The jump skips the Discard when no component is negative; it is patched to the
        // instruction after Discard, once that position is known.
        const size_t skip = Emit(Op::JumpIfZero, 0, negative.slots[0]);
        Emit(Op::Discard, 0);
        Patch(skip, mExe->code.size());
        return Value();
    }
    case Intrinsic::Determinant: {
        // The argument's row count is passed as n, so the matrix is taken to be square.
        const Value m = Rvalue(*e.args[0]);
        Value out;
        out.type = scalar;
        out.slots.push_back(Determinant(m.slots, e.args[0]->type.rows));
        return out;
    }
    case Intrinsic::Ddx:
    case Intrinsic::Ddy:
        return Componentwise(e.intrinsic == Intrinsic::Ddx ? Op::Ddx : Op::Ddy, {argAs(0, t)}, t);
    case Intrinsic::Fwidth: {
        // fwidth is |ddx(x)| + |ddy(x)| per component.
        const Value x = argAs(0, t);
        const Value dx = Componentwise(Op::Abs, {Componentwise(Op::Ddx, {x}, t)}, t);
        const Value dy = Componentwise(Op::Abs, {Componentwise(Op::Ddy, {x}, t)}, t);
        return Componentwise(Op::Add, {dx, dy}, t);
    }
    case Intrinsic::TexCubeProj:
    case Intrinsic::Tex2DBias:
    case Intrinsic::TexCubeBias:
    case Intrinsic::Tex2DLod:
    case Intrinsic::TexCubeLod:
    case Intrinsic::Tex2DGrad:
    case Intrinsic::TexCubeGrad: {
        // Only the first sampler unit of the generated argument is used.
        const Value s = Gen(*e.args[0]);
        if (s.samplers.empty()) {
            throw CompileError(e.line, "sampler expected");
        }
        const bool cube = e.intrinsic == Intrinsic::TexCubeProj ||
                          e.intrinsic == Intrinsic::TexCubeBias ||
                          e.intrinsic == Intrinsic::TexCubeLod ||
                          e.intrinsic == Intrinsic::TexCubeGrad;
        const int coords = cube ? 3 : 2;
        // Operands go to consecutive slots: coordinates, then the bias or level (the fourth
        // component), or the two gradients.
        std::vector<int> operands;
        const Value c = Rvalue(*e.args[1]);
        if (e.intrinsic == Intrinsic::TexCubeProj) {
            // The direction divided by w (0 taken as 1, as for tex2Dproj).
            const Value w = Element(c, 3, 1, scalar);
            const Value nonzero = Componentwise(Op::Ne, {w, constant(0.0f)}, scalar);
            const Value divisor = Componentwise(Op::Select, {nonzero, w, constant(1.0f)}, scalar);
            const Type v3 = Type::Vector(BaseType::Float, 3);
            const Value d = Componentwise(Op::Div, {Convert(c, v3), divisor}, v3);
            operands = d.slots;
        } else if (e.args.size() == 4) {
            for (size_t k = 1; k < 4; ++k) {
                const Value v = Rvalue(*e.args[k]);
                operands.insert(operands.end(), v.slots.begin(), v.slots.begin() + coords);
            }
        } else {
            // The bias and level forms read the fourth component of the coordinate as the extra
            // operand, so a 2D lookup passes (u, v, bias) in three slots.
            operands.assign(c.slots.begin(), c.slots.begin() + coords);
            operands.push_back(c.slots[3]);
        }
        // The lookup instruction addresses its operands as a run starting at first, so the slots
        // are reserved back to back before any Mov fills them.
        const int first = NewSlot();
        for (size_t k = 1; k < operands.size(); ++k) {
            NewSlot();
        }
        for (size_t k = 0; k < operands.size(); ++k) {
            Emit(Op::Mov, first + int(k), operands[k]);
        }
        Op op = Op::Tex;
        switch (e.intrinsic) {
        case Intrinsic::Tex2DBias:
        case Intrinsic::TexCubeBias: op = Op::TexBias; break;
        case Intrinsic::Tex2DLod:
        case Intrinsic::TexCubeLod: op = Op::TexLod; break;
        case Intrinsic::Tex2DGrad:
        case Intrinsic::TexCubeGrad: op = Op::TexGrad; break;
        default: break;
        }
        Value out = NewValue(t);
        // Operands: destination slot, first operand slot, sampler unit, coordinate count; the last
        // field is 0 here because none of these forms is projective.
        Emit(op, out.slots[0], first, s.samplers[0], coords, 0);
        return out;
    }
    case Intrinsic::Transpose: {
        const Value m = Rvalue(*e.args[0]);
        const Type& mt = e.args[0]->type;
        Value out;
        out.type = t;
        // Result element (r, c) reads source element (c, r), using the source's column count as
        // row stride; a 2x3 argument yields a 3x2 result.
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
        // Coordinate counts: 1 for tex1D, 3 for tex3D and texCUBE, 4 for tex2Dproj and 2
        // otherwise, texRECT included.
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
        // The last operand flags tex2Dproj as projective.
        Emit(Op::Tex, out.slots[0], first, s.samplers[0], coords,
             e.intrinsic == Intrinsic::Tex2DProj ? 1 : 0);
        return out;
    }
    default:
        break;
    }
    // One-to-one intrinsics; every argument is converted to the call's result type and the
    // operation is applied component by component.
    static const struct { Intrinsic i; Op op; } Simple[] = {
        {Intrinsic::Saturate, Op::Sat}, {Intrinsic::Min, Op::Min}, {Intrinsic::Max, Op::Max},
        {Intrinsic::Pow, Op::Pow}, {Intrinsic::Exp, Op::Exp}, {Intrinsic::Exp2, Op::Exp2},
        {Intrinsic::Log, Op::Log}, {Intrinsic::Log2, Op::Log2}, {Intrinsic::Sqrt, Op::Sqrt},
        {Intrinsic::Rsqrt, Op::Rsqrt}, {Intrinsic::Sin, Op::Sin}, {Intrinsic::Cos, Op::Cos},
        {Intrinsic::Tan, Op::Tan}, {Intrinsic::Abs, Op::Abs}, {Intrinsic::Frac, Op::Frac},
        {Intrinsic::Floor, Op::Floor}, {Intrinsic::Ceil, Op::Ceil}, {Intrinsic::Sign, Op::Sign},
        {Intrinsic::Fmod, Op::Fmod}, {Intrinsic::Asin, Op::Asin}, {Intrinsic::Acos, Op::Acos},
        {Intrinsic::Trunc, Op::Trunc}};
    // Linear search; an intrinsic that reaches this point without a dedicated case or a table
    // entry throws below.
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
