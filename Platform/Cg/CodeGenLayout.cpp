// Parameter layout for CodeGen: uniforms get constant registers and sampler units, varyings get
// slot ranges bound to their semantics.
#include "Cg/CodeGen.h"

#include "Cg/CompileError.h"

#include <cctype>
#include <cstdlib>

namespace Cg {

namespace {

// A semantic name and the declaration usage it stands for.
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

// Splits trailing digits off as the usage index and looks up the rest in Semantics. For example,
// "TEXCOORD12" gives TexCoord index 12 and "COLOR" gives Color index 0. Returns false for an
// unknown name or for an index of 16 or more, so "TEXCOORD16" fails.
bool ParseSemantic(const std::string& semantic, int& usage, int& index)
{
    size_t digits = semantic.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) {
        --digits;
    }
    const std::string name = semantic.substr(0, digits);
    index = digits < semantic.size() ? std::atoi(semantic.c_str() + digits) : 0;
    // SPECULAR is always the second color, whatever digits follow it.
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

// Sampler bases other than 1D, 3D, cube and rect all map to Tex2D.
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

} // namespace

// Lays out one uniform, advancing reg and sampler as it goes; arrays repeat the element layout and
// structs recurse member by member in order. Numeric types take one register per row and one
// component per column. For example, a float3x2 at reg 5 gets slots 20, 21, 24, 25, 28 and 29 and
// leaves reg at 8.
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

// Gives one varying its slots and records it in the executable's inputs or outputs; bindings
// receives the index of each new IoBinding. Struct members recurse with their own semantic and
// line, so every leaf needs a semantic of its own.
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
    // Duplicates are checked only within one direction, so an input and an output may share a
    // semantic.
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
    // The extra NewSlot calls reserve the rest of the range that the loop below addresses as
    // b.slot + i.
    b.slot = NewSlot();
    for (int i = 1; i < b.count; ++i) {
        NewSlot();
    }
    for (int i = 0; i < b.count; ++i) {
        value.slots.push_back(b.slot + i);
    }
    // The index is taken before push_back, so it names the binding about to be added.
    bindings.push_back(int(list.size()));
    list.push_back(b);
}

} // namespace Cg
