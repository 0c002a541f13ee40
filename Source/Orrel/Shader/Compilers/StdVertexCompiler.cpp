/*
 * Translates between the standard per-vertex variable descriptions and vertex elements, in both
 * directions and without state. ToDescription chooses by the element's usage and passes its usage
 * index on for colour and texture sets. ToElement tries a table of the unindexed variables, then
 * colour sets, then texture sets, and returns at the first equal description.
 */
#include "Orrel/Shader/Compilers/StdVertexCompiler.h"

#include "Orrel/Shader/StandardNames.h"

using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::VertexElement;
using Vl::Orrel::Shader::VariableDesc;

namespace {

// Colour and texture-coordinate sets known when going from descriptions to elements.
constexpr int KnownIndexedSets = 6;

// A description maker for one unindexed standard variable, with the usage and declaration type its
// element gets.
struct ElementRow {
    VariableDesc (*desc)();
    int usage;
    int type;
};

} // namespace

const Vl::Core::Reflection::IType& StdVertexCompiler::GetType() const
{
    return sStdVertexCompilerType;
}

VariableDesc StdVertexCompiler::ToDescription(const VertexElement& element) const
{
    namespace S = Vl::Orrel::Shader;
    // The element's type, stream and dynamic flag play no part; only colour and texture sets keep
    // its usage index.
    switch (element.usage) {
    case DeclUsage::Position: return S::VertexPositionDesc();
    case DeclUsage::BlendWeight: return S::VertexWeightsDesc();
    case DeclUsage::BlendIndices: return S::VertexBoneIndicesDesc();
    case DeclUsage::Normal: return S::VertexNormalDesc();
    case DeclUsage::TexCoord: return S::VertexTexCoordDesc(element.usageIndex);
    case DeclUsage::Tangent: return S::VertexTangentDesc();
    case DeclUsage::Binormal: return S::VertexBinormalDesc();
    case DeclUsage::Color: return S::VertexColorDesc(element.usageIndex);
    default: return S::UnknownDesc();
    }
}

VertexElement StdVertexCompiler::ToElement(const VariableDesc& desc) const
{
    namespace S = Vl::Orrel::Shader;
    // Start values, returned as they are when nothing matches, so type Unused is the caller's sign
    // of no match.
    VertexElement element;
    element.stream = 0;
    element.type = DeclType::Unused;
    element.method = 0;
    element.usage = DeclUsage::Position;
    element.usageIndex = 0;
    element.dynamic = desc.Dynamic;

    // Built once; each row holds the function, so every lookup makes a fresh description and
    // compares it by value.
    static const ElementRow rows[] = {
        {S::VertexPositionDesc, DeclUsage::Position, DeclType::Float3},
        {S::VertexNormalDesc, DeclUsage::Normal, DeclType::Float3},
        {S::VertexTangentDesc, DeclUsage::Tangent, DeclType::Float3},
        {S::VertexBinormalDesc, DeclUsage::Binormal, DeclType::Float3},
        {S::VertexWeightsDesc, DeclUsage::BlendWeight, DeclType::Float4},
        {S::VertexBoneIndicesDesc, DeclUsage::BlendIndices, DeclType::Float4},
    };
    for (const ElementRow& row : rows) {
        if (desc == row.desc()) {
            element.usage = row.usage;
            element.type = row.type;
            return element;
        }
    }
    // Colour sets are tried before texture sets. Example: VertexColorDesc(2) matches at index 2
    // and gives usage Color, index 2, type Float3.
    for (int index = 0; index < KnownIndexedSets; ++index) {
        if (desc == S::VertexColorDesc(index)) {
            element.usage = DeclUsage::Color;
            element.type = DeclType::Float3;
            element.usageIndex = index;
            return element;
        }
    }
    for (int index = 0; index < KnownIndexedSets; ++index) {
        if (desc == S::VertexTexCoordDesc(index)) {
            element.usage = DeclUsage::TexCoord;
            element.type = DeclType::Float2;
            element.usageIndex = index;
            return element;
        }
    }
    return element;
}
