// StdVertexCompiler and StdPrimitiveCompiler, and the registry order of the translators and
// preprocessors.
#include "Orrel/Shader/Compilers/StdPrimitiveCompiler.h"
#include "Orrel/Shader/Compilers/StdVertexCompiler.h"

#include "Orrel/Shader/IPrimitiveCompiler.h"
#include "Orrel/Shader/IShaderCompiler.h"
#include "Orrel/Shader/IVertexCompiler.h"
#include "Orrel/Shader/StandardNames.h"

#include "Core/Reflection/TypesImplementing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::VertexElement;
using Vl::Orrel::Shader::VariableDesc;
namespace S = Vl::Orrel::Shader;

// Each standard vertex description must map to its usage, declaration type and usage index on
// stream 0, and must not be dynamic. Colour set 5 and texture set 3 keep their index. Texture set
// 6 and the triangle list, which is not vertex data, both come back as Position usage with type
// Unused and index 0.
TEST(StdVertexCompilerTest, ToElementMapsStandardDescriptions)
{
    const struct {
        VariableDesc desc;
        int usage;
        int type;
        int usageIndex;
    } cases[] = {
        {S::VertexPositionDesc(), DeclUsage::Position, DeclType::Float3, 0},
        {S::VertexNormalDesc(), DeclUsage::Normal, DeclType::Float3, 0},
        {S::VertexTangentDesc(), DeclUsage::Tangent, DeclType::Float3, 0},
        {S::VertexBinormalDesc(), DeclUsage::Binormal, DeclType::Float3, 0},
        {S::VertexWeightsDesc(), DeclUsage::BlendWeight, DeclType::Float4, 0},
        {S::VertexBoneIndicesDesc(), DeclUsage::BlendIndices, DeclType::Float4, 0},
        {S::VertexColorDesc(5), DeclUsage::Color, DeclType::Float3, 5},
        {S::VertexTexCoordDesc(3), DeclUsage::TexCoord, DeclType::Float2, 3},
        {S::VertexTexCoordDesc(6), DeclUsage::Position, DeclType::Unused, 0},
        {S::TriangleListDesc(), DeclUsage::Position, DeclType::Unused, 0},
    };
    StdVertexCompiler compiler;
    for (const auto& c : cases) {
        const VertexElement element = compiler.ToElement(c.desc);
        EXPECT_EQ(element.usage, c.usage) << c.desc.Name;
        EXPECT_EQ(element.type, c.type) << c.desc.Name;
        EXPECT_EQ(element.usageIndex, c.usageIndex) << c.desc.Name;
        EXPECT_EQ(element.stream, 0) << c.desc.Name;
        EXPECT_FALSE(element.dynamic) << c.desc.Name;
    }

    // The description's Dynamic flag is carried into the element.
    VariableDesc dynamicPosition = S::VertexPositionDesc();
    dynamicPosition.Dynamic = true;
    EXPECT_TRUE(compiler.ToElement(dynamicPosition).dynamic);
    // A known name is not enough: a position described with the texture coordinates' element type,
    // or with Set frequency, maps to an Unused type.
    VariableDesc wrongType = S::VertexPositionDesc();
    wrongType.ElementType = S::VertexTexCoordDesc(0).ElementType;
    EXPECT_EQ(compiler.ToElement(wrongType).type, DeclType::Unused);
    VariableDesc wrongFrequency = S::VertexPositionDesc();
    wrongFrequency.Frequency = S::Frequency::Set;
    EXPECT_EQ(compiler.ToElement(wrongFrequency).type, DeclType::Unused);
}

// The reverse mapping is chosen by usage and usage index; the index is kept, as in TexCoord 7 and
// Color 1. PointSize has no standard description and yields UnknownDesc.
TEST(StdVertexCompilerTest, ToDescriptionGoesByUsage)
{
    const struct {
        int usage;
        int usageIndex;
        VariableDesc expected;
    } cases[] = {
        {DeclUsage::Position, 0, S::VertexPositionDesc()},
        {DeclUsage::BlendWeight, 0, S::VertexWeightsDesc()},
        {DeclUsage::BlendIndices, 0, S::VertexBoneIndicesDesc()},
        {DeclUsage::Normal, 0, S::VertexNormalDesc()},
        {DeclUsage::TexCoord, 7, S::VertexTexCoordDesc(7)},
        {DeclUsage::Tangent, 0, S::VertexTangentDesc()},
        {DeclUsage::Binormal, 0, S::VertexBinormalDesc()},
        {DeclUsage::Color, 1, S::VertexColorDesc(1)},
        {DeclUsage::PointSize, 0, S::UnknownDesc()},
    };
    StdVertexCompiler compiler;
    for (const auto& c : cases) {
        VertexElement element;
        element.usage = c.usage;
        element.usageIndex = c.usageIndex;
        element.type = DeclType::Float1; // not looked at
        const VariableDesc desc = compiler.ToDescription(element);
        EXPECT_EQ(desc, c.expected) << c.usage;
        EXPECT_EQ(desc.Name, c.expected.Name) << c.usage;
    }
}

// Each standard index list description maps to a fixed primitive type code; an edge list gets 0.
TEST(StdPrimitiveCompilerTest, RecognisesStandardIndexLists)
{
    StdPrimitiveCompiler compiler;
    EXPECT_EQ(compiler.GetPrimitiveType(S::TriangleListDesc()), 3);
    EXPECT_EQ(compiler.GetPrimitiveType(S::TriangleStripDesc()), 4);
    EXPECT_EQ(compiler.GetPrimitiveType(S::PointListDesc()), 1);
    EXPECT_EQ(compiler.GetPrimitiveType(S::LineListDesc()), 2);
    EXPECT_EQ(compiler.GetPrimitiveType(S::EdgeListDesc()), 0);
}

// The first three IShaderCompiler types in the registry must be the edge, face normal and mender
// compilers, in that order. Exactly one primitive compiler and one vertex compiler may be
// registered.
TEST(CompilerRegistrationTest, RegistryListsTheLibrarysCompilersInOrder)
{
    // Turns reflected types into their names, so that registry order can be compared as strings.
    const auto names = [](const std::vector<const Vl::Core::Reflection::IType*>& types) {
        std::vector<std::string> result;
        for (const auto* type : types) {
            result.push_back(type->GetName());
        }
        return result;
    };
    using Vl::Core::Reflection::GetTypesImplementing;
    // Test programs may register fakes of their own after the library's.
    std::vector<std::string> preprocessors = names(GetTypesImplementing<S::IShaderCompiler>());
    // Keeps at most the first three names. If fewer are registered, the comparison below fails on
    // length.
    preprocessors.resize(std::min<std::size_t>(preprocessors.size(), 3));
    EXPECT_EQ(preprocessors,
              (std::vector<std::string>{"EdgeCompiler", "FaceNormalCompiler", "MenderCompiler"}));
    EXPECT_EQ(names(GetTypesImplementing<S::IPrimitiveCompiler>()),
              (std::vector<std::string>{"StdPrimitiveCompiler"}));
    EXPECT_EQ(names(GetTypesImplementing<S::IVertexCompiler>()),
              (std::vector<std::string>{"StdVertexCompiler"}));
}
