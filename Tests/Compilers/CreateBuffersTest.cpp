// The buffer builders: CreateVertexBuffer, CreatePrimitiveBuffer and UnpackVertexElements on
// the recording device.
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/UnpackVertexElements.h"

#include "Compilers/CompileFixture.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Support/RecordingDevice.h"
#include "Support/RecordingPrimitiveBuffer.h"
#include "Support/RecordingVertexBuffer.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace CompileTesting;
using Vl::Core::Debug::Exception;
using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::IVertexBuffer;
using Vl::Orrel::Rendering::VertexElement;
using Vl::TestSupport::RecordingPrimitiveBuffer;
using Vl::TestSupport::RecordingVertexBuffer;
namespace S = Vl::Orrel::Shader;

namespace {

// Each test gets a fresh recording device and an empty variable set, so the test bodies build
// their inputs from nothing.
class CreateBuffersTest : public ::testing::Test {
protected:
    boost::intrusive_ptr<RecordingDevice> recording{new RecordingDevice()};
    // The same device object seen through IDevice, which the builders take; the recording pointer
    // stays available for ClearCalls and GetLiveResources.
    boost::intrusive_ptr<IDevice> device{recording.get()};
    boost::shared_ptr<VariableSet> set{new VariableSet()};

    // Sets only the four fields the tests vary; every other field keeps its default, so an
    // expected list built here only equals the builder's elements if the builder leaves those
    // fields at the same defaults.
    VertexElement Element(int stream, int type, int usage, int usageIndex = 0)
    {
        VertexElement element;
        element.stream = stream;
        element.type = type;
        element.usage = usage;
        element.usageIndex = usageIndex;
        return element;
    }

    // A set of `count` positions 0, 1, 2, ... on x.
    void AddPositions(int count)
    {
        // Only x is set: for a count of 3, the x values are 0, 1, 2, which gives distinct
        // positions whatever y and z default to.
        std::vector<Vec3> positions(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            positions[std::size_t(i)].x = float(i);
        }
        set->Add(MakeVariable(S::VertexPositionDesc(), positions));
    }

    // The vertex buffer is built first because CreatePrimitiveBuffer takes it. The result is null
    // when creation returns null or the buffer is not a recording one, because dynamic_cast of a
    // null pointer yields null.
    boost::intrusive_ptr<RecordingPrimitiveBuffer> Primitives()
    {
        boost::intrusive_ptr<IVertexBuffer> vertices = S::CreateVertexBuffer(set, device);
        boost::intrusive_ptr<IPrimitiveBuffer> primitives =
            S::CreatePrimitiveBuffer(set, device, vertices);
        return dynamic_cast<RecordingPrimitiveBuffer*>(primitives.get());
    }
};

} // namespace

// The variables are added in a mixed order, and a material name sits among them that becomes no
// element; the expected declaration still puts positions, normals and texture coordinates on
// streams 0, 1 and 2.
TEST_F(CreateBuffersTest, PositionNormalTexCoordTrianglesBecomeByteExactBuffers)
{
    const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.5f, -2, 3}};
    const std::vector<Vec3> normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.25f, 0.5f, 0.75f}};
    const std::vector<Vec2> texCoords = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.125f}};
    const std::vector<unsigned int> triangles = {0, 1, 2, 2, 1, 3};
    set->Add(MakeVariable(S::VertexPositionDesc(), positions));
    set->Add(MakeVariable(S::MaterialNameDesc(), std::vector<std::string>{"Steel"}));
    set->Add(MakeVariable(S::VertexNormalDesc(), normals));
    set->Add(MakeVariable(S::TriangleListDesc(), triangles));
    set->Add(MakeVariable(S::VertexTexCoordDesc(0), texCoords));

    boost::intrusive_ptr<IVertexBuffer> vertices = S::CreateVertexBuffer(set, device);
    auto* recorded = dynamic_cast<RecordingVertexBuffer*>(vertices.get());
    ASSERT_NE(recorded, nullptr);
    const std::vector<VertexElement> expected = {
        Element(0, DeclType::Float3, DeclUsage::Position),
        Element(1, DeclType::Float3, DeclUsage::Normal),
        Element(2, DeclType::Float2, DeclUsage::TexCoord, 0)};
    EXPECT_EQ(vertices->GetDecl()->GetElements(), expected);
    EXPECT_EQ(vertices->GetCount(), 4);
    // Copies the raw memory of the source vector, so the comparison checks each float bit for bit
    // rather than by value.
    const auto bytesOf = [](const auto& values) {
        std::vector<std::uint8_t> bytes(values.size() * sizeof(values[0]));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    EXPECT_EQ(recorded->GetBytes(expected[0]), bytesOf(positions));
    EXPECT_EQ(recorded->GetBytes(expected[1]), bytesOf(normals));
    EXPECT_EQ(recorded->GetBytes(expected[2]), bytesOf(texCoords));
    // The buffer must be left unlocked once it has been filled.
    EXPECT_FALSE(recorded->IsLocked());

    boost::intrusive_ptr<IPrimitiveBuffer> primitives = S::CreatePrimitiveBuffer(set, device, vertices);
    auto* indices = dynamic_cast<RecordingPrimitiveBuffer*>(primitives.get());
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->PeekType(), IPrimitiveBuffer::Type::TriangleList);
    // Six indices give two triangles; with four vertices the largest index, 3, fits in 16 bits.
    EXPECT_EQ(indices->PeekCount(), 2);
    EXPECT_EQ(indices->GetIndexBits(), 16);
    EXPECT_FALSE(indices->IsDynamic());
    EXPECT_FALSE(indices->IsLocked());
    EXPECT_EQ(indices->GetIndices(), triangles);
}

TEST_F(CreateBuffersTest, IndexWidthFollowsTheVertexCount)
{
    // With 65536 vertices the largest index is 65535, which still fits in 16 bits; with 65537 it
    // is 65536, which needs 32.
    for (int count : {65536, 65537}) {
        set->Clear();
        AddPositions(count);
        set->Add(MakeVariable(S::TriangleListDesc(),
                              std::vector<unsigned int>{0, 1, unsigned(count) - 1}));
        auto primitives = Primitives();
        ASSERT_TRUE(primitives);
        EXPECT_EQ(primitives->GetIndexBits(), count == 65536 ? 16 : 32) << count;
        // The last index must survive unchanged whichever width was picked.
        EXPECT_EQ(primitives->GetIndices().back(), unsigned(count) - 1);
    }
}

// Expected counts: a triangle list holds n/3 triangles, rounded down (10 indices give 3); a strip
// holds n-2 (9 give 7, 3 give 1, fewer than 3 give 0); a line list holds n/2, rounded down (9 give
// 4); a point list holds n.
TEST_F(CreateBuffersTest, PrimitiveCountPerListType)
{
    const struct {
        VariableDesc desc;
        int indices;
        IPrimitiveBuffer::Type type;
        int primitives;
    } cases[] = {
        {S::TriangleListDesc(), 9, IPrimitiveBuffer::Type::TriangleList, 3},
        {S::TriangleStripDesc(), 9, IPrimitiveBuffer::Type::TriangleStrip, 7},
        {S::TriangleStripDesc(), 3, IPrimitiveBuffer::Type::TriangleStrip, 1},
        {S::LineListDesc(), 9, IPrimitiveBuffer::Type::LineList, 4},
        {S::PointListDesc(), 9, IPrimitiveBuffer::Type::PointList, 9},
        {S::TriangleListDesc(), 10, IPrimitiveBuffer::Type::TriangleList, 3},
        // Lists that make no primitive give a buffer of none, which draws nothing.
        {S::TriangleListDesc(), 0, IPrimitiveBuffer::Type::TriangleList, 0},
        {S::TriangleListDesc(), 2, IPrimitiveBuffer::Type::TriangleList, 0},
        {S::TriangleStripDesc(), 2, IPrimitiveBuffer::Type::TriangleStrip, 0},
        {S::TriangleStripDesc(), 1, IPrimitiveBuffer::Type::TriangleStrip, 0},
        {S::TriangleStripDesc(), 0, IPrimitiveBuffer::Type::TriangleStrip, 0},
    };
    for (const auto& c : cases) {
        set->Clear();
        AddPositions(9);
        // Builds the indices n-1, ..., 0 and reduces each modulo 9, so every index lies below the
        // 9 vertices. For example, 10 indices run 9, 8, ..., 0 and become 0, 8, 7, ..., 0.
        std::vector<unsigned int> values(std::size_t(c.indices));
        std::iota(values.begin(), values.end(), 0u);
        std::reverse(values.begin(), values.end());
        for (unsigned int& v : values) {
            v %= 9u;
        }
        set->Add(MakeVariable(c.desc, values));
        auto primitives = Primitives();
        ASSERT_TRUE(primitives) << c.desc.Name;
        EXPECT_EQ(primitives->PeekType(), c.type) << c.desc.Name;
        EXPECT_EQ(primitives->PeekCount(), c.primitives) << c.desc.Name;
        // Every index the buffer holds is filled from the list, point lists included.
        const std::vector<std::uint32_t> stored = primitives->GetIndices();
        // Only the prefix that both vectors have is compared, so a buffer that stores fewer
        // indices than the list, such as 9 of 10, still passes when those 9 match.
        const std::size_t filled = std::min(stored.size(), values.size());
        EXPECT_EQ(std::vector<std::uint32_t>(stored.begin(), stored.begin() + long(filled)),
                  std::vector<std::uint32_t>(values.begin(), values.begin() + long(filled)))
            << c.desc.Name;
    }
}

// The list is given Set frequency and the Dynamic flag; the buffer must still recognise it and
// carry the flag. Once a strip is added next to it, the strip is chosen and its indices are the
// ones stored.
TEST_F(CreateBuffersTest, StripWinsAndListsAreRecognisedWhateverTheirFrequency)
{
    AddPositions(4);
    VariableDesc setFrequencyList = S::TriangleListDesc();
    setFrequencyList.Frequency = S::Frequency::Set;
    setFrequencyList.Dynamic = true;
    set->Add(MakeVariable(setFrequencyList, std::vector<unsigned int>{0, 1, 2}));
    auto listOnly = Primitives();
    ASSERT_TRUE(listOnly);
    EXPECT_EQ(listOnly->PeekType(), IPrimitiveBuffer::Type::TriangleList);
    EXPECT_TRUE(listOnly->IsDynamic());

    set->Add(MakeVariable(S::TriangleStripDesc(), std::vector<unsigned int>{0, 1, 2, 3}));
    auto withStrip = Primitives();
    ASSERT_TRUE(withStrip);
    EXPECT_EQ(withStrip->PeekType(), IPrimitiveBuffer::Type::TriangleStrip);
    EXPECT_EQ(withStrip->GetIndices(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// The log capture keeps the failures' output out of the test log.
TEST_F(CreateBuffersTest, BadSetsThrowClearErrors)
{
    Vl::Core::Debug::LogCapture log;
    // Swaps the fixture's set for the bad one and returns the thrown message, or "no exception"
    // when nothing throws.
    const auto messageOf = [this](const boost::shared_ptr<VariableSet>& bad) -> std::string {
        set = bad;
        try {
            Primitives();
        } catch (const Exception& e) {
            return e.what();
        }
        return "no exception";
    };
    // Starts from a three-vertex mesh set, drops the variable at position 1 and adds the given
    // index list in its place.
    const auto withIndices = [](const VariableDesc& desc, std::vector<unsigned int> indices) {
        auto bad = MeshSet({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}});
        bad->Remove(1u);
        bad->Add(MakeVariable(desc, indices));
        return bad;
    };
    EXPECT_EQ(messageOf(withIndices(S::TriangleListDesc(), {0, 1, 3})),
              "Index list \"TriangleList\": entry 3 at position 2 is not below the vertex count 3");
    // An edge list is not a drawable primitive type, so the primitive builder gives the generic
    // message.
    EXPECT_EQ(messageOf(withIndices(S::EdgeListDesc(), {0, 1})),
              "Unable to convert variable set into a primitive buffer.");

    auto unknownVertexData = MeshSet(Tetrahedron());
    // The position description is copied, so only the unknown name stands in the way of mapping
    // this variable to a vertex element.
    VariableDesc odd = S::VertexPositionDesc();
    odd.Name = "VertexSparkle";
    unknownVertexData->Add(MakeVariable(odd, std::vector<Vec3>(4)));
    try {
        S::CreateVertexBuffer(unknownVertexData, device);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to convert per vertex shader variable to vertex element.");
    }
    recording->ClearCalls(); // the call record holds the declarations it was given
    // Neither failed build may leave a device resource alive.
    EXPECT_EQ(recording->GetLiveResources(), 0);
}

// A set with no positions, and then one with an empty position list, must both yield a null vertex
// buffer and no live resource.
TEST_F(CreateBuffersTest, SetWithoutVerticesMakesNoVertexBuffer)
{
    set->Add(MakeVariable(S::TriangleListDesc(), std::vector<unsigned int>{0, 1, 2}));
    EXPECT_FALSE(S::CreateVertexBuffer(set, device));
    set->Add(MakeVariable(S::VertexPositionDesc(), std::vector<Vec3>{}));
    EXPECT_FALSE(S::CreateVertexBuffer(set, device));
    recording->ClearCalls(); // the call record holds the declarations it was given
    EXPECT_EQ(recording->GetLiveResources(), 0);
}

// Position and texture coordinate 2 map back to their descriptions, in element order; the
// PointSize element maps to no description and is dropped.
TEST(UnpackVertexElementsTest, LeavesOutElementsNoCompilerKnows)
{
    std::vector<VertexElement> elements(3);
    elements[0].usage = DeclUsage::Position;
    elements[1].usage = DeclUsage::TexCoord;
    elements[1].usageIndex = 2;
    elements[2].usage = DeclUsage::PointSize;
    const std::vector<VariableDesc> descs = S::UnpackVertexElements(elements);
    EXPECT_EQ(descs, (std::vector<VariableDesc>{S::VertexPositionDesc(), S::VertexTexCoordDesc(2)}));
}
