/*
 * Turns the code generator's layout of each top-level parameter into a tree of Parameter records.
 * Build walks code.GetParameters() in order, calls Builder::Make for each one and links the
 * results through next. Make recurses into array elements and struct members. It hands each child
 * its own contiguous share of the parent's slot and sampler lists, plus a register start offset by
 * the sizes of the siblings before it. Usage comes from the CodeGen through IsRead and
 * IsSamplerUsed, and TypeCode maps a Type to the CGtype enumerant the C interface reports.
 */
#include "Cg/Reflection.h"

#include "Cg/CodeGen.h"

namespace Cg {

namespace {

// Gives the CGtype of the scalar of each numeric family, to which TypeCode adds the shape offset;
// any base not listed, Float included, falls back to CG_FLOAT.
int FamilyBase(BaseType base)
{
    switch (base) {
    case BaseType::Half: return CG_HALF;
    case BaseType::Fixed: return CG_FIXED;
    case BaseType::Int: return CG_INT;
    case BaseType::Bool: return CG_BOOL;
    default: return CG_FLOAT;
    }
}

// Carries the CodeGen that is asked about usage and the Program that every built Parameter points
// back to.
struct Builder {
    const CodeGen& code;
    Program* program;

    // slots/samplers: this parameter's share of the top-level value, in canonical order.
    std::unique_ptr<Parameter> Make(const std::string& name, const Type& type,
                                    const std::string& semantic, const ParameterLayout& top,
                                    const std::vector<int>& slots, const std::vector<int>& samplers,
                                    int firstRegister)
    {
        auto p = std::make_unique<Parameter>();
        p->name = name;
        p->semantic = semantic;
        p->type = type;
        p->typeCode = Reflection::TypeCode(type);
        p->program = program;
        // Children take variability and direction from the top-level declaration, because top is
        // passed down unchanged through the recursion.
        p->variability = top.uniform ? CG_UNIFORM : CG_VARYING;
        // isIn and isOut together give CG_INOUT, isOut alone gives CG_OUT, and anything else gives
        // CG_IN.
        p->direction = top.decl->isIn && top.decl->isOut ? CG_INOUT
                       : top.decl->isOut                 ? CG_OUT : CG_IN;
        if (top.uniform) {
            // A uniform that takes no float4 registers, such as a lone sampler, reports -1 rather
            // than the register it would start at.
            p->firstRegister = type.RegisterCount() > 0 ? firstRegister : -1;
            p->firstSampler = samplers.empty() ? -1 : samplers[0];
        }
        // Outputs always count as referenced; inputs count only when one of their slots is read or
        // one of their samplers is used.
        if (top.decl->isOut) {
            p->referenced = true;
        } else {
            p->referenced = code.IsRead(slots);
            for (int unit : samplers) {
                p->referenced = p->referenced || code.IsSamplerUsed(unit);
            }
        }
        if (type.IsArray()) {
            const Type inner = type.Innermost();
            const int n = type.ElementCount();
            const int slotsEach = inner.SlotCount();
            const int samplersEach = inner.SamplerCount();
            const int regsEach = inner.RegisterCount();
            for (int i = 0; i < n; ++i) {
                std::string elementName = name;
                int rest = i;
                std::vector<int> idx(type.arrayDims.size());
                // Splits the flat index into one index per dimension, with the innermost varying
                // fastest: for dims {2,3}, i = 4 gives idx {1,1} and the name "a[1][1]".
                for (size_t d = type.arrayDims.size(); d-- > 0;) {
                    idx[d] = rest % type.arrayDims[d];
                    rest /= type.arrayDims[d];
                }
                for (int k : idx) {
                    elementName += "[" + std::to_string(k) + "]";
                }
                // Element i owns slots [i*slotsEach, (i+1)*slotsEach) of the parent's list, so
                // slots must hold n*slotsEach entries.
                std::vector<int> es(slots.begin() + i * slotsEach,
                                    slots.begin() + (i + 1) * slotsEach);
                std::vector<int> ss;
                // Skipped when the element takes no samplers, so an empty samplers list is never
                // indexed.
                if (samplersEach > 0) {
                    ss.assign(samplers.begin() + i * samplersEach,
                              samplers.begin() + (i + 1) * samplersEach);
                }
                // Each element starts regsEach registers after the one before: element 2 of
                // float4x4[3] starting at register 10 starts at 10 + 2*4 = 18.
                p->elements.push_back(Make(elementName, inner, semantic, top, es, ss,
                                           firstRegister + i * regsEach));
            }
        } else if (type.IsStruct()) {
            size_t slot = 0;
            size_t sampler = 0;
            int reg = firstRegister;
            Parameter* previous = nullptr;
            for (const StructMember& m : type.structDef->members) {
                const size_t ns = size_t(m.type.SlotCount());
                const size_t nsm = size_t(m.type.SamplerCount());
                std::vector<int> ms(slots.begin() + long(slot), slots.begin() + long(slot + ns));
                std::vector<int> msm;
                // Members split the slot list in declaration order; a member gets its sampler
                // range only when the list holds enough entries, otherwise it gets none.
                if (nsm > 0 && sampler + nsm <= samplers.size()) {
                    msm.assign(samplers.begin() + long(sampler),
                               samplers.begin() + long(sampler + nsm));
                }
                auto member = Make(name + "." + m.name, m.type, m.semantic, top, ms, msm, reg);
                // Struct members are chained through next, so siblings can be walked the same way
                // as top-level parameters.
                if (previous) {
                    previous->next = member.get();
                }
                previous = member.get();
                p->members.push_back(std::move(member));
                slot += ns;
                sampler += nsm;
                reg += m.type.RegisterCount();
            }
        }
        return p;
    }
};

} // namespace

CGtype Reflection::TypeCode(const Type& type)
{
    // Every array reports CG_ARRAY whatever its element type; the element type shows on each entry
    // of elements.
    if (type.IsArray()) {
        return CG_ARRAY;
    }
    switch (type.base) {
    case BaseType::Struct: return CG_STRUCT;
    case BaseType::Sampler1D: return CG_SAMPLER1D;
    case BaseType::Sampler2D: return CG_SAMPLER2D;
    case BaseType::Sampler3D: return CG_SAMPLER3D;
    case BaseType::SamplerCube: return CG_SAMPLERCUBE;
    case BaseType::SamplerRect: return CG_SAMPLERRECT;
    case BaseType::Void: return CG_UNKNOWN_TYPE;
    default: break;
    }
    // A family's codes run from the scalar, through vectors 2-4 at +1..+3, to matrices at 4 +
    // (rows-1)*4 + (cols-1): float3 is CG_FLOAT+2 and float4x4 is CG_FLOAT+19.
    int offset = 0;
    if (type.shape == Shape::Vector) {
        offset = type.cols - 1;
    } else if (type.shape == Shape::Matrix) {
        offset = 4 + (type.rows - 1) * 4 + (type.cols - 1);
    }
    return CGtype(FamilyBase(type.base) + offset);
}

std::vector<std::unique_ptr<Parameter>> Reflection::Build(const CodeGen& code, Program* program)
{
    // Each top-level parameter is linked to the one before it through next, and the last one keeps
    // next null.
    Builder builder{code, program};
    std::vector<std::unique_ptr<Parameter>> list;
    for (const ParameterLayout& layout : code.GetParameters()) {
        auto p = builder.Make(layout.decl->name, layout.decl->type, layout.decl->semantic, layout,
                              layout.value.slots, layout.value.samplers, layout.firstRegister);
        if (!list.empty()) {
            list.back()->next = p.get();
        }
        list.push_back(std::move(p));
    }
    return list;
}

} // namespace Cg
