/*
 * Holds the standard variable vocabulary against a hand-written copy of it. Each row of
 * GetStandardNames is compared, by position, with the copy's pattern, element type, size,
 * frequency and external flag. Each row's description factory is then called with indices 0, 1 and
 * 12, and the description it builds must agree with that row. A second test checks that the names
 * are distinct and that VariableDesc equality counts the frequency but ignores the size.
 */
#include "Orrel/Shader/StandardNames.h"

#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Vl::Core::Reflection::GetTypeName;
using namespace Vl::Orrel::Shader;

// Type names come from GetTypeName instead of literal text, so the expectations spell each type
// exactly as the reflection does.
std::string V2() { return GetTypeName<Vl::Core::Math::Vector2<float>>(); }
std::string V3() { return GetTypeName<Vl::Core::Math::Vector3<float>>(); }
std::string V4() { return GetTypeName<Vl::Core::Math::Vector4<float>>(); }
std::string M4() { return GetTypeName<Vl::Core::Math::Matrix4x4<float>>(); }
std::string UInt() { return GetTypeName<unsigned int>(); }
std::string Float() { return GetTypeName<float>(); }
std::string Text() { return GetTypeName<std::string>(); }

// The vocabulary as the engine's components expect it, written out independently of the
// library's own table.
struct Expected {
    const char* pattern;
    // One of the type-name helpers above, called when the row is compared.
    std::string (*elementType)();
    // 0 for the vertex, primitive and list rows, 1 for the single-value rows.
    int size;
    Frequency frequency;
    bool external;
    // Every factory is wrapped to take an index, so plain and indexed factories fit one column.
    std::function<VariableDesc(int)> factory;
};

// Adapts a factory that takes no index; the index it is called with is dropped.
template <VariableDesc (*F)()>
std::function<VariableDesc(int)> Plain()
{
    return [](int) { return F(); };
}

// Adapts an indexed factory, passing the index straight through.
template <VariableDesc (*F)(int)>
std::function<VariableDesc(int)> Indexed()
{
    return [](int index) { return F(index); };
}

const std::vector<Expected>& ExpectedNames()
{
    using F = Frequency;
    // A function-local static, built once on first use and shared by both tests.
    static const std::vector<Expected> names = {
        {"VertexPosition", V3, 0, F::Vertex, false, Plain<VertexPositionDesc>()},
        {"VertexNormal", V3, 0, F::Vertex, false, Plain<VertexNormalDesc>()},
        {"VertexTangent", V3, 0, F::Vertex, false, Plain<VertexTangentDesc>()},
        {"VertexBinormal", V3, 0, F::Vertex, false, Plain<VertexBinormalDesc>()},
        {"VertexTexCoord%1%", V2, 0, F::Vertex, false, Indexed<VertexTexCoordDesc>()},
        {"VertexColor%1%", V3, 0, F::Vertex, false, Indexed<VertexColorDesc>()},
        {"VertexWeights", V4, 0, F::Vertex, false, Plain<VertexWeightsDesc>()},
        {"VertexBoneIndices", V4, 0, F::Vertex, false, Plain<VertexBoneIndicesDesc>()},
        {"TriangleList", UInt, 0, F::Primitive, false, Plain<TriangleListDesc>()},
        {"TriangleStrip", UInt, 0, F::Primitive, false, Plain<TriangleStripDesc>()},
        {"LineList", UInt, 0, F::Primitive, false, Plain<LineListDesc>()},
        {"PointList", UInt, 0, F::Primitive, false, Plain<PointListDesc>()},
        {"EdgeList", UInt, 0, F::Set, false, Plain<EdgeListDesc>()},
        {"EdgeTriangleList", UInt, 0, F::Set, false, Plain<EdgeTriangleListDesc>()},
        {"EdgeNormalList", V3, 0, F::Set, false, Plain<EdgeNormalListDesc>()},
        {"FaceNormalList", V3, 0, F::Set, false, Plain<FaceNormalListDesc>()},
        {"MaterialName", Text, 1, F::Set, false, Plain<MaterialNameDesc>()},
        {"SystemTime", Float, 1, F::Set, true, Plain<SystemTimeDesc>()},
        {"SystemTime01", Float, 1, F::Set, true, Plain<SystemTime01Desc>()},
        {"RandomValue", Float, 1, F::Set, true, Plain<RandomValueDesc>()},
        {"CameraPosition", V4, 1, F::Set, true, Plain<CameraPositionDesc>()},
        {"CameraPositionObjSpace", V4, 1, F::Set, true, Plain<CameraPositionObjSpaceDesc>()},
        {"CameraDirection", V4, 1, F::Set, true, Plain<CameraDirectionDesc>()},
        {"CameraDirectionObjSpace", V4, 1, F::Set, true, Plain<CameraDirectionObjSpaceDesc>()},
        {"CameraDirectionI", V4, 1, F::Set, true, Plain<CameraDirectionIDesc>()},
        {"CameraDirectionIObjSpace", V4, 1, F::Set, true, Plain<CameraDirectionIObjSpaceDesc>()},
        {"WorldMatrix", M4, 1, F::Global, true, Plain<WorldMatrixDesc>()},
        {"ViewMatrix", M4, 1, F::Global, true, Plain<ViewMatrixDesc>()},
        {"WorldViewMatrix", M4, 1, F::Global, true, Plain<WorldViewMatrixDesc>()},
        {"ProjectionMatrix", M4, 1, F::Global, true, Plain<ProjectionMatrixDesc>()},
        {"ViewProjectionMatrix", M4, 1, F::Global, true, Plain<ViewProjectionMatrixDesc>()},
        {"WorldViewProjectionMatrix", M4, 1, F::Global, true, Plain<WorldViewProjectionMatrixDesc>()},
        {"WorldViewProjectionInfMatrix", M4, 1, F::Global, true,
         Plain<WorldViewProjectionInfMatrixDesc>()},
        {"WorldMatrixIT", M4, 1, F::Global, true, Plain<WorldMatrixITDesc>()},
        {"WorldScaleMatrixI", M4, 1, F::Global, true, Plain<WorldScaleMatrixIDesc>()},
        {"ViewMatrixT", M4, 1, F::Global, true, Plain<ViewMatrixTDesc>()},
        {"WorldViewMatrixIT", M4, 1, F::Global, true, Plain<WorldViewMatrixITDesc>()},
        {"LightPosition%1%", V4, 1, F::Set, true, Indexed<LightPositionDesc>()},
        {"LightPositionObjSpace%1%", V4, 1, F::Set, true, Indexed<LightPositionObjSpaceDesc>()},
        {"LightDirection%1%", V4, 1, F::Set, true, Indexed<LightDirectionDesc>()},
        {"LightDirectionObjSpace%1%", V4, 1, F::Set, true, Indexed<LightDirectionObjSpaceDesc>()},
        {"LightDirectionI%1%", V4, 1, F::Set, true, Indexed<LightDirectionIDesc>()},
        {"LightDirectionIObjSpace%1%", V4, 1, F::Set, true, Indexed<LightDirectionIObjSpaceDesc>()},
        {"LightColor%1%", V4, 1, F::Set, true, Indexed<LightColorDesc>()},
        {"LightMatrix%1%", M4, 1, F::Set, true, Indexed<LightMatrixDesc>()},
    };
    // Returned by reference; the vector lives for the rest of the program.
    return names;
}

// Builds the expected name by putting the decimal index in place of the first "%1%"; for example
// "LightPosition%1%" with 12 gives "LightPosition12". A pattern without the marker is returned
// unchanged.
std::string NameFor(const std::string& pattern, int index)
{
    const size_t at = pattern.find("%1%");
    // at + 3 skips the three characters of "%1%".
    return at == std::string::npos ? pattern
                                   : pattern.substr(0, at) + std::to_string(index) + pattern.substr(at + 3);
}

TEST(StandardNamesTest, EveryFactoryBuildsItsRowOfTheTable)
{
    const std::vector<StandardName>& table = GetStandardNames();
    // ASSERT rather than EXPECT, so the loop never reads past the end of the shorter list.
    ASSERT_EQ(table.size(), ExpectedNames().size());
    for (size_t row = 0; row < table.size(); ++row) {
        const Expected& expected = ExpectedNames()[row];
        SCOPED_TRACE(expected.pattern);
        EXPECT_STREQ(table[row].pattern, expected.pattern);
        EXPECT_EQ(table[row].elementType, expected.elementType());
        EXPECT_EQ(table[row].size, expected.size);
        EXPECT_EQ(table[row].frequency, expected.frequency);
        EXPECT_EQ(table[row].external, expected.external);
        // A row counts as indexed exactly when its pattern holds "%1%".
        EXPECT_EQ(table[row].indexed, std::string(expected.pattern).find("%1%") != std::string::npos);

        // 12 checks that a two-digit index is written in full; plain factories must give the same
        // description for every index.
        for (int index : {0, 1, 12}) {
            const VariableDesc desc = expected.factory(index);
            EXPECT_EQ(desc.Name, NameFor(expected.pattern, index));
            EXPECT_EQ(desc.ElementType, expected.elementType());
            EXPECT_EQ(desc.Size, expected.size);
            EXPECT_EQ(desc.Frequency, expected.frequency);
            EXPECT_EQ(desc.External, expected.external);
            // No factory sets Dynamic, and every one makes the variable shareable.
            EXPECT_FALSE(desc.Dynamic);
            EXPECT_TRUE(desc.Shareable);
        }
    }
}

TEST(StandardNamesTest, NamesAreDistinctAndComparedAsDescriptions)
{
    std::set<std::string> seen;
    for (const StandardName& row : GetStandardNames()) {
        // The index-0 name stands for each row; insert returns false in .second for a name already
        // seen, so a duplicate fails and reports its pattern.
        EXPECT_TRUE(seen.insert(FormatIndexedName(row.pattern, 0)).second) << row.pattern;
    }
    EXPECT_EQ(LightPositionDesc(12).Name, "LightPosition12");
    // These two differ only in the index in their names.
    EXPECT_NE(VertexTexCoordDesc(0), VertexTexCoordDesc(1));
    EXPECT_EQ(TriangleListDesc(), TriangleListDesc());

    // Size 500 against the factory's 0 still compares equal, since size is not part of equality.
    VariableDesc resized = VertexPositionDesc();
    resized.Size = 500;
    EXPECT_EQ(resized, VertexPositionDesc());

    // Changing only the frequency is enough to make the descriptions differ.
    VariableDesc setList = TriangleListDesc();
    setList.Frequency = Frequency::Set;
    EXPECT_NE(setList, TriangleListDesc());
}

} // namespace
