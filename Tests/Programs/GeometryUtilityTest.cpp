/*
 * Tests the geometry helpers that read VariableSets: bounding boxes and position lists from
 * position variables, triangle strips turned into lists, vector lists built from positions and
 * indices, transformation of positions in place, and packing matrices into Float4x3 rows. Small
 * helpers build typed variables from vectors with a chosen description, so a test can also give a
 * variable a description that claims a different element type than it holds. The last test checks
 * that such variables are refused by every reader.
 */
#include "Orrel/Shader/GeometryUtility.h"

#include "Orrel/Animation/Track.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/TypeOf.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using namespace Vl::Orrel::Shader;
using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;

namespace {

using Positions = std::vector<Vector3<float>>;
using Indices = std::vector<unsigned int>;

// Size is taken from the element count before SetDescription, so the description matches the
// elements written after it; every other field of desc stays as the caller gave it.
template <class T>
boost::intrusive_ptr<IVariable> MakeVariable(VariableDesc desc, const std::vector<T>& elements)
{
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    desc.Size = static_cast<int>(elements.size());
    variable->SetDescription(desc);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        variable->GetElements()[i] = elements[i];
    }
    return variable;
}

// Copies the elements of an index variable so a result can be compared with an expected vector.
Indices ElementsOf(const boost::intrusive_ptr<IVariable>& variable)
{
    const auto* typed = dynamic_cast<const Variable<unsigned int>*>(variable.get());
    return Indices(typed->GetElements(), typed->GetElements() + typed->GetSize());
}

VariableSetPtr MakeSet(const Positions& positions)
{
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable(VertexPositionDesc(), positions));
    return set;
}

} // namespace

TEST(GeometryUtilityTest, BoundingBoxCoversEveryPositionVariable)
{
    // The box covers both position variables and ignores the normal at (100,100,100): min is
    // (-1,2,0) and max is (4,5,4).
    VariableSetPtr set = MakeSet({{4, 4, 4}, {1, 2, 3}});
    set->Add(MakeVariable(VertexNormalDesc(), Positions{{100, 100, 100}}));
    set->Add(MakeVariable(VertexPositionDesc(), Positions{{-1, 5, 0}}));

    EXPECT_EQ(CalculateBoundingBox(set), Box<float>(-1, 2, 0, 4, 5, 4));
    EXPECT_EQ(GeneratePositionList(set), (Positions{{-1, 5, 0}})); // only the last variable

    VariableSetPtr empty = boost::make_shared<VariableSet>();
    EXPECT_EQ(CalculateBoundingBox(empty), Box<float>());
    EXPECT_TRUE(GeneratePositionList(empty).empty());
    std::vector<VariableSetPtr> none;
    EXPECT_EQ(CalculateBoundingBox(none), Box<float>());

    // The empty set adds nothing, so the box spans only (0,0,0) and (2,-3,1): (0,-3,0) to (2,0,1).
    std::vector<VariableSetPtr> sets = {MakeSet({{0, 0, 0}}), empty, MakeSet({{2, -3, 1}})};
    EXPECT_EQ(CalculateBoundingBox(sets), Box<float>(0, -3, 0, 2, 0, 1));
    EXPECT_EQ(GeneratePositionList(sets), (Positions{{0, 0, 0}, {2, -3, 1}}));
}

TEST(GeometryUtilityTest, StripConvertsToListKeepingWinding)
{
    // Triangle i is taken from strip elements i to i+2, and every odd triangle swaps its last two
    // to keep the winding. {0,1,2,3,4} gives (0,1,2), (1,3,2), (2,3,4). Strips shorter than three
    // give an empty list.
    const std::pair<Indices, Indices> cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}},
        {{5, 6, 7}, {5, 6, 7}},
        {{0, 0, 1, 2}, {0, 0, 1, 0, 2, 1}}, // degenerate triangles stay
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const auto& [strip, list] : cases) {
        VariableDesc desc = TriangleStripDesc();
        boost::intrusive_ptr<IVariable> stripVariable = MakeVariable(desc, strip);
        boost::intrusive_ptr<IVariable> result = ConvertTriangleStripToTriangleList(stripVariable);
        EXPECT_EQ(result->GetDescription(), TriangleListDesc());
        EXPECT_EQ(result->GetDescription().Size, static_cast<int>(list.size()));
        if (!list.empty()) {
            EXPECT_EQ(ElementsOf(result), list);
        }
        if (!strip.empty()) {
            EXPECT_EQ(ElementsOf(stripVariable), strip); // unchanged
        }
    }
}

TEST(GeometryUtilityTest, StripOfAnotherElementTypeIsRefused)
{
    VariableDesc desc = TriangleStripDesc();
    desc.ElementType = Vl::Core::Reflection::GetTypeName<float>();
    // The description claims float elements, which the conversion refuses with an exception.
    boost::intrusive_ptr<IVariable> strip = MakeVariable(desc, std::vector<float>{0, 1, 2});
    EXPECT_THROW(ConvertTriangleStripToTriangleList(strip), Vl::Core::Debug::Exception);
}

TEST(GeometryUtilityTest, VectorListPrefersTheListAndConvertsAStrip)
{
    const Positions corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

    VariableSetPtr both = MakeSet(corners);
    both->Add(MakeVariable(TriangleStripDesc(), Indices{0, 1, 2, 3}));
    both->Add(MakeVariable(TriangleListDesc(), Indices{3, 2, 1}));
    // When both a list and a strip are present, the list is used: indices 3, 2, 1 pick those
    // corners.
    EXPECT_EQ(GenerateVectorList(both), (Positions{corners[3], corners[2], corners[1]}));

    VariableSetPtr strip = MakeSet(corners);
    strip->Add(MakeVariable(TriangleStripDesc(), Indices{0, 1, 2, 3}));
    // Without a list the strip {0,1,2,3} becomes (0,1,2), (1,3,2), and each index picks its
    // corner.
    EXPECT_EQ(GenerateVectorList(strip),
              (Positions{corners[0], corners[1], corners[2], corners[1], corners[3], corners[2]}));

    VariableSetPtr noPositions = boost::make_shared<VariableSet>();
    noPositions->Add(MakeVariable(TriangleListDesc(), Indices{0, 1, 2}));
    EXPECT_TRUE(GenerateVectorList(noPositions).empty());
    VariableSetPtr noIndices = MakeSet(corners);
    EXPECT_TRUE(GenerateVectorList(noIndices).empty());

    // Lists are joined across sets: each "both" gives three vectors and the set without indices
    // gives none, 6 in all.
    std::vector<VariableSetPtr> sets = {both, noIndices, both};
    EXPECT_EQ(GenerateVectorList(sets).size(), 6u);
}

TEST(GeometryUtilityTest, VectorListRefusesAnIndexPastThePositions)
{
    // Index 3 is one past the last of three positions; the message names the index and the count.
    VariableSetPtr set = MakeSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    set->Add(MakeVariable(TriangleListDesc(), Indices{0, 1, 3}));
    try {
        GenerateVectorList(set);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("is 3, the set has 3 positions"), std::string::npos)
            << e.what();
    }
}

TEST(GeometryUtilityTest, TransformationMovesTheCallersPositionsOnly)
{
    VariableSetPtr set = MakeSet({{1, 1, 1}, {2, 0, 0}});
    set->Add(MakeVariable(VertexNormalDesc(), Positions{{0, 0, 1}}));
    std::vector<VariableSetPtr> sets = {set};
    Matrix4x4<float> up;
    up.SetTranslation(0, 1, 0);

    // The call is made twice on the same sets, so positions move up twice; the result holds the
    // same set pointers, showing the sets are changed in place.
    std::vector<VariableSetPtr> result = ApplyTransformation(sets, up);
    ApplyTransformation(sets, up);

    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], set);
    EXPECT_EQ(GeneratePositionList(set), (Positions{{1, 3, 1}, {2, 2, 0}}));
    // The second variable, the normal, is left as it was.
    const auto* normal = static_cast<const Vector3<float>*>(set->GetVariable(1u)->GetData());
    EXPECT_EQ(*normal, Vector3<float>(0, 0, 1));
}

TEST(GeometryUtilityTest, Float4x3HoldsTheFirstThreeColumnsOfEachMatrix)
{
    Matrix4x4<float> translation;
    translation.SetTranslation(1, 2, 3);
    Matrix4x4<float> numbered;
    for (int i = 0; i < 16; ++i) {
        numbered.m[i] = static_cast<float>(i);
    }
    // out[6] is a sentinel: two matrices fill only out[0] to out[5].
    Vector4<float> out[7];
    out[6] = Vector4<float>(9, 9, 9, 9);

    CreateFloat4x3FromMatrices({translation, numbered}, out);

    // Each matrix gives three rows, row k being (m[k], m[k+4], m[k+8], m[k+12]); for the numbered
    // matrix row 0 is (0,4,8,12) and row 2 is (2,6,10,14).
    EXPECT_EQ(out[0], Vector4<float>(1, 0, 0, 1));
    EXPECT_EQ(out[1], Vector4<float>(0, 1, 0, 2));
    EXPECT_EQ(out[2], Vector4<float>(0, 0, 1, 3));
    EXPECT_EQ(out[3], Vector4<float>(0, 4, 8, 12));
    EXPECT_EQ(out[5], Vector4<float>(2, 6, 10, 14));
    EXPECT_EQ(out[6], Vector4<float>(9, 9, 9, 9)); // nothing written past three per matrix
}

// A description only claims an element type: an asset document can put a track, or a variable
// of other elements, under the position description with any Size. Reading it as a position
// array would run past its memory (and transforming it would write there).
TEST(GeometryUtilityTest, PositionDescriptionOnAnotherKindOfVariableIsRefused)
{
    using Vl::Core::Math::InterpolatorLinear;
    // The track claims 100000 positions and the Vector4 variable claims 4, yet neither holds
    // Vector3 elements.
    VariableDesc claimed = VertexPositionDesc();
    claimed.Size = 100000;
    boost::intrusive_ptr<IVariable> track(
        new Vl::Orrel::Animation::TrackOf<InterpolatorLinear, InterpolatorLinear>());
    track->SetDescription(claimed);
    boost::intrusive_ptr<IVariable> vectors(new Variable<Vector4<float>>());
    claimed.Size = 4;
    vectors->SetDescription(claimed);

    // Each impostor gets its own set with a valid index list, so GenerateVectorList reaches the
    // positions instead of returning empty for lack of indices.
    for (const auto& impostor : {track, vectors}) {
        auto set = boost::make_shared<VariableSet>();
        set->Add(impostor);
        set->Add(MakeVariable(TriangleListDesc(), Indices{0, 1, 2}));
        std::vector<VariableSetPtr> sets{set};
        EXPECT_THROW(CalculateBoundingBox(set), Vl::Core::Debug::Exception);
        EXPECT_THROW(GeneratePositionList(set), Vl::Core::Debug::Exception);
        EXPECT_THROW(GenerateVectorList(set), Vl::Core::Debug::Exception);
        EXPECT_THROW(ApplyTransformation(sets, Matrix4x4<float>()), Vl::Core::Debug::Exception);
    }
}
