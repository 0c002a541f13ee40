/*
 * Implements Type's factories, classification and size queries, its text form, and the parsing of
 * built-in type names. Each size is computed for one innermost element, summing struct members
 * recursively, and then multiplied by the product of the array sizes, so arrays of structs holding
 * arrays nest naturally. ParseTypeName recognises the fixed sampler names, void, and a numeric
 * base followed by nothing, by one size digit, or by rows 'x' cols, with every size from 1 to 4.
 */
#include "Cg/Type.h"

namespace Cg {

Type Type::Scalar(BaseType base)
{
    Type t;
    t.base = base;
    return t;
}

Type Type::Vector(BaseType base, int size)
{
    Type t;
    t.base = base;
    t.shape = Shape::Vector;
    t.cols = size;
    return t;
}

Type Type::Matrix(BaseType base, int rows, int cols)
{
    Type t;
    t.base = base;
    t.shape = Shape::Matrix;
    t.rows = rows;
    t.cols = cols;
    return t;
}

// Samplers keep the scalar shape, and their kind lives only in base.
Type Type::Sampler(BaseType base)
{
    Type t;
    t.base = base;
    return t;
}

Type Type::Struct(const StructDef* def)
{
    Type t;
    t.base = BaseType::Struct;
    t.structDef = def;
    return t;
}

bool Type::IsSampler() const
{
    // Uses the sampler enumerators lying in one range from Sampler1D to SamplerRect; an array of
    // samplers is not itself a sampler.
    return !IsArray() && base >= BaseType::Sampler1D && base <= BaseType::SamplerRect;
}

bool Type::IsNumeric() const
{
    // Likewise Float through Bool form the numeric range, and an array of numbers is not numeric.
    return !IsArray() && base >= BaseType::Float && base <= BaseType::Bool;
}

// Drops the outermost dimension: float[2][3] gives float[3], and a non-array comes back unchanged.
Type Type::Element() const
{
    Type t = *this;
    if (!t.arrayDims.empty()) {
        t.arrayDims.erase(t.arrayDims.begin());
    }
    return t;
}

Type Type::Innermost() const
{
    Type t = *this;
    t.arrayDims.clear();
    return t;
}

int Type::ElementCount() const
{
    // An empty arrayDims gives 1, so a non-array counts as one element; any zero size makes the
    // count 0.
    int n = 1;
    for (int d : arrayDims) {
        n *= d;
    }
    return n;
}

int Type::SlotCount() const
{
    const Type inner = Innermost();
    int one = 0;
    // Struct member sizes are summed once and then multiplied by the element count: struct {float3
    // a; float4x4 b;}[2] has 3+16 = 19 slots per element, 38 in all.
    if (inner.base == BaseType::Struct) {
        for (const StructMember& m : structDef->members) {
            one += m.type.SlotCount();
        }
    } else if (inner.IsNumeric()) {
        one = rows * cols;
    }
    return one * ElementCount();
}

int Type::RegisterCount() const
{
    const Type inner = Innermost();
    int one = 0;
    if (inner.base == BaseType::Struct) {
        for (const StructMember& m : structDef->members) {
            one += m.type.RegisterCount();
        }
    } else if (inner.IsNumeric()) {
        // Each matrix row takes a whole register, and so does each scalar or vector: float4x4
        // takes 4, float3 takes 1 and float3[5] takes 5.
        one = rows;
    }
    return one * ElementCount();
}

int Type::SamplerCount() const
{
    const Type inner = Innermost();
    int one = 0;
    if (inner.base == BaseType::Struct) {
        for (const StructMember& m : structDef->members) {
            one += m.type.SamplerCount();
        }
    } else if (inner.IsSampler()) {
        // A sampler takes one unit, and numeric types take none.
        one = 1;
    }
    return one * ElementCount();
}

bool Type::operator==(const Type& other) const
{
    // Struct types compare by definition pointer, so two identical layouts from different
    // definitions are different types.
    return base == other.base && shape == other.shape && rows == other.rows &&
           cols == other.cols && structDef == other.structDef && arrayDims == other.arrayDims;
}

namespace {

const char* BaseName(BaseType base)
{
    switch (base) {
    case BaseType::Void: return "void";
    case BaseType::Float: return "float";
    case BaseType::Half: return "half";
    case BaseType::Fixed: return "fixed";
    case BaseType::Int: return "int";
    case BaseType::Bool: return "bool";
    case BaseType::Sampler1D: return "sampler1D";
    case BaseType::Sampler2D: return "sampler2D";
    case BaseType::Sampler3D: return "sampler3D";
    case BaseType::SamplerCube: return "samplerCUBE";
    case BaseType::SamplerRect: return "samplerRECT";
    case BaseType::Struct: return "struct";
    }
    return "?";
}

} // namespace

// A struct prints its definition's name, or "struct" without one; dimensions follow outermost
// first, as in "float4x4[2][3]".
std::string Type::ToString() const
{
    std::string s;
    if (base == BaseType::Struct) {
        s = structDef ? structDef->name : "struct";
    } else {
        s = BaseName(base);
        if (shape == Shape::Vector) {
            s += std::to_string(cols);
        } else if (shape == Shape::Matrix) {
            s += std::to_string(rows) + "x" + std::to_string(cols);
        }
    }
    for (int d : arrayDims) {
        s += "[" + std::to_string(d) + "]";
    }
    return s;
}

int StructDef::FindMember(const std::string& memberName) const
{
    for (size_t i = 0; i < members.size(); ++i) {
        // When several members share a name, the first one wins.
        if (members[i].name == memberName) {
            return int(i);
        }
    }
    return -1;
}

bool ParseTypeName(const std::string& name, Type& type)
{
    // Sampler and void names must match as a whole, and they are tried before the numeric
    // prefixes.
    static const struct { const char* name; BaseType base; } Samplers[] = {
        {"sampler1D", BaseType::Sampler1D}, {"sampler2D", BaseType::Sampler2D},
        {"sampler3D", BaseType::Sampler3D}, {"samplerCUBE", BaseType::SamplerCube},
        {"samplerRECT", BaseType::SamplerRect}};
    for (const auto& s : Samplers) {
        if (name == s.name) {
            type = Type::Sampler(s.base);
            return true;
        }
    }
    if (name == "void") {
        type = Type::Void();
        return true;
    }
    static const struct { const char* name; BaseType base; } Bases[] = {
        {"float", BaseType::Float}, {"half", BaseType::Half}, {"fixed", BaseType::Fixed},
        {"int", BaseType::Int}, {"bool", BaseType::Bool}};
    for (const auto& b : Bases) {
        const std::string prefix = b.name;
        // The first base whose name starts the string decides; a bad suffix fails there without
        // trying the other bases, so "half2x3" gives a 2x3 matrix and "floatx" fails.
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        // Sizes are single digits from 1 to 4, so "float0" and "float5" are rejected.
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.empty()) {
            type = Type::Scalar(b.base);
            return true;
        }
        if (rest.size() == 1 && digit(rest[0])) {
            type = Type::Vector(b.base, rest[0] - '0');
            return true;
        }
        if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2])) {
            type = Type::Matrix(b.base, rest[0] - '0', rest[2] - '0');
            return true;
        }
        return false;
    }
    return false;
}

} // namespace Cg
