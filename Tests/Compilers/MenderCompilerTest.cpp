/*
 * Tests MenderCompiler, the shader compiler that turns a variable set holding vertex positions and
 * a triangle list into one with normals, tangents, binormals and texture coordinates as wanted.
 * Small helpers build typed Variable objects from vectors, read them back with a type check, and
 * list the names of a set, so tests can compare both the content and the order of what Process
 * returns. Most tests share a unit square of four vertices and two triangles whose texture mapping
 * equals its positions, so the expected tangent is (1,0,0), the binormal (0,1,0) and the normal
 * (0,0,1). Other tests cover failures, which must leave the input set untouched, the static merge
 * and split-name helpers, and reflection registration.
 */
#include "Orrel/Shader/Compilers/MenderCompiler.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/TypesImplementing.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Vl::Orrel::Shader;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Core::Reflection::GetTypeName;

using V2 = Vector2<float>;
using V3 = Vector3<float>;
using V4 = Vector4<float>;

// Builds a Variable<T> holding the given elements under the given description. The caller only
// fills in name, element type and frequency, because Size is always replaced by the element count,
// for example 4 for the square's positions.
template <class T>
IVariablePtr Make(VariableDesc desc, const std::vector<T>& elements)
{
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    // Size goes into the description before it is applied, and the loop below then writes exactly
    // that many elements through GetElements().
    desc.Size = static_cast<int>(elements.size());
    variable->SetDescription(desc);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        variable->GetElements()[i] = elements[i];
    }
    return variable;
}

// Reads a variable's elements back as T. If the runtime type is not Variable<T>, such as float
// storage described as V4, it records a non-fatal failure naming the variable and returns an empty
// vector, so the calling test goes on and its comparison fails.
template <class T>
std::vector<T> Elements(const IVariablePtr& variable)
{
    auto* typed = dynamic_cast<Variable<T>*>(variable.get());
    if (typed == nullptr) {
        ADD_FAILURE() << variable->GetDescription().Name << " is not a Variable of that type";
        return {};
    }
    // Copies GetSize() elements, so the length of the result shows the vertex count the compiler
    // produced.
    return std::vector<T>(typed->GetElements(), typed->GetElements() + typed->GetSize());
}

// Builds the description of a per-vertex variable with any name and element type, leaving Size for
// Make to fill in.
VariableDesc OfType(const std::string& name, const std::string& elementType)
{
    VariableDesc desc;
    desc.Name = name;
    desc.ElementType = elementType;
    desc.Frequency = Frequency::Vertex;
    return desc;
}

// Lists names in the order GetVariables() returns them, so a test pins down the output order as
// well as the content.
std::vector<std::string> Names(const VariableSetPtr& set)
{
    std::vector<std::string> names;
    for (const IVariablePtr& variable : set->GetVariables()) {
        names.push_back(variable->GetDescription().Name);
    }
    return names;
}

// The unit square in z = 0 as two triangles, mapped as the identity.
const std::vector<V3> SquarePositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
// Two triangles that share the edge from vertex 1 to vertex 2. Both wind counterclockwise seen
// from +z, so each face normal is (0,0,1).
const std::vector<unsigned int> SquareTriangles = {0, 1, 2, 2, 1, 3};

IVariablePtr SquarePosition() { return Make(VertexPositionDesc(), SquarePositions); }
// Coordinates equal the xy of SquarePositions under whichever set index is given, which keeps the
// mapping the identity.
IVariablePtr SquareTexCoord(int set)
{
    return Make(VertexTexCoordDesc(set), std::vector<V2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
}
IVariablePtr SquareTriangleList() { return Make(TriangleListDesc(), SquareTriangles); }

VariableSetPtr SetOf(const std::vector<IVariablePtr>& variables)
{
    auto set = boost::make_shared<VariableSet>();
    for (const IVariablePtr& variable : variables) {
        set->Add(variable);
    }
    return set;
}

// The wanted outputs most tests pass: tangent and binormal.
const std::vector<VariableDesc> WantsFrame = {VertexTangentDesc(), VertexBinormalDesc()};

// Seven inputs go in: position, texture set 0, four-float weights, the triangle list, a line list
// and two set-level variables. The expected names put the set-level variables first, as the very
// same objects, and add tangent and binormal; the line list is not among them. The weights must
// come back as one V4 variable with their Dynamic flag and values intact, every vertex variable
// must keep the square's 4 vertices, and the triangle list must be unchanged.
TEST(MenderCompilerTest, QuadWithWeightsComesBackInOrderWithWeightsIntact)
{
    const std::vector<V4> weights = {{0.5f, 0.25f, 0.125f, 0.125f},
                                     {1, 0, 0, 0},
                                     {0.1f, 0.2f, 0.3f, 0.4f},
                                     {0, 0, 0.75f, 0.25f}};
    VariableDesc weightsDesc = VertexWeightsDesc();
    weightsDesc.Dynamic = true; // flags of a passed-through variable survive
    const IVariablePtr material = Make(MaterialNameDesc(), std::vector<std::string>{"Rock"});
    const IVariablePtr world =
        Make(WorldMatrixDesc(), std::vector<Vl::Core::Math::Matrix4x4<float>>(1));
    VariableSetPtr set =
        SetOf({SquarePosition(), SquareTexCoord(0), Make(weightsDesc, weights),
               SquareTriangleList(), Make(LineListDesc(), std::vector<unsigned int>{0, 1}),
               material, world});

    MenderCompiler compiler;
    const VariableSetPtr result = compiler.Process(set, WantsFrame);

    EXPECT_EQ(Names(result),
              (std::vector<std::string>{"MaterialName", "WorldMatrix", "VertexWeights",
                                        "VertexPosition", "VertexTexCoord0", "VertexTangent",
                                        "VertexBinormal", "TriangleList"}));
    EXPECT_EQ(result->GetVariable("MaterialName"), material);
    EXPECT_EQ(result->GetVariable("WorldMatrix"), world);

    const IVariablePtr mergedWeights = result->GetVariable("VertexWeights");
    EXPECT_EQ(mergedWeights->GetDescription().ElementType, GetTypeName<V4>());
    EXPECT_TRUE(mergedWeights->GetDescription().Dynamic);
    const std::vector<V4> weightsBack = Elements<V4>(mergedWeights);
    ASSERT_EQ(weightsBack.size(), weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        EXPECT_EQ(weightsBack[i], weights[i]) << "weights of vertex " << i;
    }
    // Only per-vertex variables carry the vertex count; MaterialName and WorldMatrix hold one
    // element each.
    for (const IVariablePtr& variable : result->GetVariables()) {
        if (variable->GetDescription().Frequency == Frequency::Vertex) {
            EXPECT_EQ(variable->GetDescription().Size, 4) << variable->GetDescription().Name;
        }
    }
    EXPECT_EQ(Elements<unsigned int>(result->GetVariable("TriangleList")), SquareTriangles);
    // The square's mapping is the identity, so every vertex gets tangent (1,0,0) and binormal
    // (0,1,0).
    for (const V3& tangent : Elements<V3>(result->GetVariable("VertexTangent"))) {
        EXPECT_EQ(tangent, V3(1, 0, 0));
    }
    for (const V3& binormal : Elements<V3>(result->GetVariable("VertexBinormal"))) {
        EXPECT_EQ(binormal, V3(0, 1, 0));
    }
    // The input set is left as it was.
    EXPECT_EQ(set->GetVariableCount(), 7u);
}

// Names with underscores, even ones shaped like the mender's own part names, pass through as
// themselves, and a split four-float variable is joined again under its full name.
TEST(MenderCompilerTest, UnderscoreNamesAreNotTakenForSplitParts)
{
    const std::vector<V4> colours = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.25f}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    const std::vector<V3> detail = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const std::vector<float> rough = {0.1f, 0.2f, 0.3f, 0.4f};
    // Detail_1_2_ and Rough_0_2_ have the shape of split-part names, with different bases and
    // different element types, while Paint_Layer_2 only ends in a digit. None of them may be
    // joined, renamed or retyped.
    VariableSetPtr set = SetOf({SquarePosition(),
                                Make(OfType("Paint_Layer_2", GetTypeName<V4>()), colours),
                                Make(OfType("Detail_1_2_", GetTypeName<V3>()), detail),
                                Make(OfType("Rough_0_2_", GetTypeName<float>()), rough),
                                SquareTriangleList()});

    MenderCompiler compiler;
    const VariableSetPtr result = compiler.Process(set, WantsFrame);

    // The underscore-named variables come first in input order, ahead of the position.
    EXPECT_EQ(Names(result),
              (std::vector<std::string>{"Paint_Layer_2", "Detail_1_2_", "Rough_0_2_",
                                        "VertexPosition", "VertexTangent", "VertexBinormal",
                                        "TriangleList"}));
    const std::vector<V4> coloursBack = Elements<V4>(result->GetVariable("Paint_Layer_2"));
    ASSERT_EQ(coloursBack.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(coloursBack[i], colours[i]) << "colour of vertex " << i;
    }
    const std::vector<V3> detailBack = Elements<V3>(result->GetVariable("Detail_1_2_"));
    ASSERT_EQ(detailBack.size(), detail.size());
    for (std::size_t i = 0; i < detail.size(); ++i) {
        EXPECT_EQ(detailBack[i], detail[i]) << "detail of vertex " << i;
    }
    EXPECT_EQ(Elements<float>(result->GetVariable("Rough_0_2_")), rough);
}

// Real variables named exactly like the parts a four-float variable is split into, before or
// after it in the set: every variable comes back whole under its own name.
TEST(MenderCompilerTest, RealVariablesNamedLikeSplitPartsKeepTheirOwnData)
{
    const std::vector<V4> weights = {{0.5f, 0.25f, 0.125f, 0.125f},
                                     {1, 0, 0, 0},
                                     {0.1f, 0.2f, 0.3f, 0.4f},
                                     {0, 0, 0.75f, 0.25f}};
    const std::vector<V3> first = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const std::vector<float> second = {7, 8, 9, 10};
    // Runs once with the look-alike parts after the real four-float variable and once before it,
    // with fresh variables each time. SCOPED_TRACE tags any failure with the order being tested.
    for (bool realFirst : {false, true}) {
        SCOPED_TRACE(realFirst ? "real parts first" : "split variable first");
        const IVariablePtr split = Make(VertexWeightsDesc(), weights);
        // Part 0 is a V3 and part 1 a float, the two kinds MergeVariables joins into a V4. A match
        // on the name alone would mix their data with the real weights.
        const IVariablePtr part0 = Make(OfType("VertexWeights_0_2_", GetTypeName<V3>()), first);
        const IVariablePtr part1 = Make(OfType("VertexWeights_1_2_", GetTypeName<float>()), second);
        VariableSetPtr set = realFirst
                                 ? SetOf({SquarePosition(), part0, part1, split,
                                          SquareTriangleList()})
                                 : SetOf({SquarePosition(), split, part0, part1,
                                          SquareTriangleList()});

        MenderCompiler compiler;
        const VariableSetPtr result = compiler.Process(set, WantsFrame);

        EXPECT_EQ(Elements<V4>(result->GetVariable("VertexWeights")), weights);
        EXPECT_EQ(Elements<V3>(result->GetVariable("VertexWeights_0_2_")), first);
        EXPECT_EQ(Elements<float>(result->GetVariable("VertexWeights_1_2_")), second);
        // The five inputs plus the generated tangent and binormal, so no variable is lost or
        // doubled.
        EXPECT_EQ(result->GetVariableCount(), 7u);
    }
}

// One parameter set: the texture set indices given as input, the wanted outputs, and the exact
// names expected in order. The name also labels the test instance.
struct TexCoordCase {
    const char* name;
    std::vector<int> inputSets;
    std::vector<VariableDesc> wanted;
    std::vector<std::string> expected;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TexCoordCase& c, std::ostream* os) { *os << c.name; }

class MenderCompilerTexCoordTest : public testing::TestWithParam<TexCoordCase> {};

// The mender's coordinates become the first texture set the input does not use, when that
// set is wanted; normals come back when the input had them or they are wanted. Wanting one
// of tangent and binormal brings the other too, after the triangle list.
TEST_P(MenderCompilerTexCoordTest, GeneratedSetsAndNormalsAppearOnlyWhenWanted)
{
    const TexCoordCase& c = GetParam();
    std::vector<IVariablePtr> variables = {SquarePosition()};
    for (int texSet : c.inputSets) {
        variables.push_back(SquareTexCoord(texSet));
    }
    variables.push_back(SquareTriangleList());
    VariableSetPtr set = SetOf(variables);

    MenderCompiler compiler;
    const VariableSetPtr result = compiler.Process(set, c.wanted);
    EXPECT_EQ(Names(result), c.expected);
    // Only VertexTexCoord2 is checked, and only when sets were given. In TwoGivenSet2Wanted, set 2
    // is the first unused set and must carry the square's coordinates, whose vertex 3 is (1,1).
    const IVariablePtr generated = result->GetVariable("VertexTexCoord2");
    if (generated && !c.inputSets.empty()) {
        // With texture set 0 given, the mender hands it back unchanged as "tex0".
        const std::vector<V2> values = Elements<V2>(generated);
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[3], V2(1, 1));
    }
    // Any normal in the result must be (0,0,1), the facing of both triangles of the square.
    if (const IVariablePtr normal = result->GetVariable("VertexNormal")) {
        for (const V3& n : Elements<V3>(normal)) {
            EXPECT_EQ(n, V3(0, 0, 1));
        }
    }
}

// In NoneGivenSet0Wanted, set 0 is the first unused set and is wanted, so VertexTexCoord0 appears;
// NoneGivenNoneWanted gets no coordinates at all. With sets 0 and 1 given, the first unused set is
// 2. It appears only when wanted, and TwoGivenSet1Wanted, which asks for a set it already has,
// gets no frame and no normal.
INSTANTIATE_TEST_SUITE_P(
    Sets, MenderCompilerTexCoordTest,
    testing::Values(
        TexCoordCase{"NoneGivenSet0Wanted",
                     {},
                     {VertexTexCoordDesc(0), VertexTangentDesc()},
                     {"VertexPosition", "VertexTexCoord0", "VertexTangent", "TriangleList",
                      "VertexBinormal"}},
        TexCoordCase{"NoneGivenNoneWanted",
                     {},
                     {VertexBinormalDesc()},
                     {"VertexPosition", "VertexBinormal", "TriangleList", "VertexTangent"}},
        TexCoordCase{"TwoGivenSet2Wanted",
                     {0, 1},
                     {VertexTexCoordDesc(2), VertexNormalDesc()},
                     {"VertexTexCoord1", "VertexPosition", "VertexNormal", "VertexTexCoord0",
                      "VertexTexCoord2", "TriangleList"}},
        TexCoordCase{"TwoGivenSet1Wanted",
                     {0, 1},
                     {VertexTexCoordDesc(1)},
                     {"VertexTexCoord1", "VertexPosition", "VertexTexCoord0", "TriangleList"}}),
    [](const testing::TestParamInfo<TexCoordCase>& info) { return info.param.name; });

// These normals differ from the (0,0,1) the square would produce. Getting them back shows they are
// kept, not recomputed, while a tangent is asked for.
TEST(MenderCompilerTest, GivenNormalsComeBackUnchanged)
{
    const std::vector<V3> normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    VariableSetPtr set =
        SetOf({SquarePosition(), Make(VertexNormalDesc(), normals), SquareTriangleList()});
    MenderCompiler compiler;
    const VariableSetPtr result = compiler.Process(set, {VertexTangentDesc()});
    const std::vector<V3> back = Elements<V3>(result->GetVariable("VertexNormal"));
    ASSERT_EQ(back.size(), normals.size());
    for (std::size_t i = 0; i < normals.size(); ++i) {
        EXPECT_EQ(back[i], normals[i]);
    }
}

// One rejected input: the variables to pass and the exact exception message expected.
struct FailureCase {
    const char* name;
    std::vector<IVariablePtr> variables;
    std::string message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MenderCompilerFailureTest : public testing::TestWithParam<FailureCase> {};

// Process must throw Vl::Core::Debug::Exception with the expected message. Afterwards the set must
// hold the very same variable pointers, in the same order.
TEST_P(MenderCompilerFailureTest, ThrowsWithMessageAndLeavesTheSetAlone)
{
    VariableSetPtr set = SetOf(GetParam().variables);
    MenderCompiler compiler;
    try {
        compiler.Process(set, WantsFrame);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(e.GetMessage(), GetParam().message);
    }
    EXPECT_EQ(set->GetVariables(), GetParam().variables);
}

// An unsigned int vertex variable gets a message prefixed TangentMender with its type name.
// Missing triangles or positions, index 4 in a mesh of vertices 0 to 3, and a two-element texture
// set beside four positions all get the generic message. A vertex variable named tex0, and a
// description claiming V4 over float storage, get messages from MenderCompiler itself.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MenderCompilerFailureTest,
    testing::Values(
        FailureCase{"UnsignedIntVertexVariable",
                    {SquarePosition(), SquareTriangleList(),
                     Make(OfType("VertexIds", GetTypeName<unsigned int>()),
                          std::vector<unsigned int>{1, 2, 3, 4})},
                    "TangentMender: Non compliant data type: " + GetTypeName<unsigned int>()},
        FailureCase{"NoTriangles",
                    {SquarePosition(), SquareTexCoord(0)},
                    "Unable to mend the given input shader variables."},
        FailureCase{"NoPositions",
                    {SquareTexCoord(0), SquareTriangleList()},
                    "Unable to mend the given input shader variables."},
        FailureCase{"TriangleBeyondTheVertices",
                    {SquarePosition(), Make(TriangleListDesc(), std::vector<unsigned int>{0, 1, 4})},
                    "Unable to mend the given input shader variables."},
        FailureCase{"VertexCountsDiffer",
                    {SquarePosition(), SquareTriangleList(),
                     Make(VertexTexCoordDesc(0), std::vector<V2>{{0, 0}, {1, 0}})},
                    "Unable to mend the given input shader variables."},
        FailureCase{"NameOfAMenderArray",
                    {SquarePosition(), SquareTriangleList(),
                     Make(OfType("tex0", GetTypeName<V2>()),
                          std::vector<V2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})},
                    "MenderCompiler: vertex variable \"tex0\" has a name the tangent mender "
                    "uses itself"},
        // A description that names another element type than the variable stores.
        FailureCase{"StorageOfAnotherType",
                    {SquarePosition(), SquareTriangleList(),
                     Make(OfType("Shade", GetTypeName<V4>()), std::vector<float>{1, 2, 3, 4})},
                    "MenderCompiler: variable \"Shade\" does not hold elements of its type " +
                        GetTypeName<V4>()}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A one-element V3 and a one-element float, both named Tint, must merge into V4 (1,2,3,4)
// whichever is passed first. Two of the same kind must throw the fixed message read through
// what().
TEST(MenderCompilerTest, MergeJoinsAVector3PartAndAFloatPartInEitherOrder)
{
    const IVariablePtr xyz = Make(OfType("Tint", GetTypeName<V3>()), std::vector<V3>{{1, 2, 3}});
    const IVariablePtr w = Make(OfType("Tint", GetTypeName<float>()), std::vector<float>{4});
    for (const auto& pair : {std::make_pair(xyz, w), std::make_pair(w, xyz)}) {
        const IVariablePtr merged = MenderCompiler::MergeVariables(pair.first, pair.second);
        EXPECT_EQ(Elements<V4>(merged), (std::vector<V4>{{1, 2, 3, 4}}));
    }
    for (const auto& pair : {std::make_pair(xyz, xyz), std::make_pair(w, w)}) {
        try {
            MenderCompiler::MergeVariables(pair.first, pair.second);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Wrong data format in mergevariables!");
        }
    }
}

// The base A_b_7 itself holds underscores and ends in a digit, yet it must parse back as base
// A_b_7, part 1 and count 2, which the name only allows when read from its end.
TEST(MenderCompilerTest, SplitNamesAreReadFromTheEnd)
{
    MenderCompiler::SplitName split;
    ASSERT_TRUE(MenderCompiler::ParseSplitName(MenderCompiler::MakeSplitName("A_b_7", 1, 2),
                                               split));
    EXPECT_EQ(split.base, "A_b_7");
    EXPECT_EQ(split.part, 1);
    EXPECT_EQ(split.count, 2);
    // Plain has no underscore, A_1_2 does not end in one, A_x_2_ has a letter where the part
    // stands, A_1__ has an empty count, and _1_2_x has text after the last underscore.
    for (const char* malformed : {"Plain", "A_1_2", "A_x_2_", "A_1__", "_1_2_x"}) {
        EXPECT_FALSE(MenderCompiler::ParseSplitName(malformed, split)) << malformed;
    }
}

// MenderCompiler must be found by name among the reflected IShaderCompiler types and have no
// reflected properties. Created by name through CreateObject, it must be non-optional, take
// position and triangle list as inputs, and declare normal, tangent, binormal and texture set 1 as
// outputs.
TEST(MenderCompilerTest, RegisteredAsAShaderCompilerWithItsLists)
{
    using namespace Vl::Core::Reflection;
    const std::string name = GetTypeName<MenderCompiler>();
    const auto compilers = GetTypesImplementing<IShaderCompiler>();
    EXPECT_TRUE(std::any_of(compilers.begin(), compilers.end(),
                            [&](const IType* type) { return type->GetName() == name; }));
    EXPECT_TRUE(GetTypeOf<MenderCompiler>().GetProperties().empty());

    const boost::intrusive_ptr<IShaderCompiler> compiler =
        QueryInterfaceOf<IShaderCompiler>(CreateObject(name));
    ASSERT_TRUE(compiler);
    EXPECT_FALSE(compiler->IsOptional());
    EXPECT_EQ(compiler->GetInputs(),
              (std::vector<VariableDesc>{VertexPositionDesc(), TriangleListDesc()}));
    EXPECT_EQ(compiler->GetOutputs(),
              (std::vector<VariableDesc>{VertexNormalDesc(), VertexTangentDesc(),
                                         VertexBinormalDesc(), VertexTexCoordDesc(1)}));
}

} // namespace
