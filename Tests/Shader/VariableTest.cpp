/*
 * Tests the typed Variable template on its own. A new variable is empty; SetDescription allocates
 * zeroed elements and keeps the whole description; Read and Write copy no more than the held size;
 * and Clone shares or copies the buffer according to Shareable. The loading tests feed chunks from
 * MakeVariableChunk and check how each type scans its element texts, which texts and sizes are
 * refused and with what message, and that a failed load leaves the variable exactly as it was.
 * Saving writes one Element child per element and no attributes.
 */
#include "Orrel/Shader/Variable.h"

#include "ShaderDataFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Exception.h"
#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

namespace {

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Shader::IVariable;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableDesc;
using namespace Vl::Orrel::Shader::Testing;

TEST(VariableTest, NewVariableHasNoElements)
{
    // A default-constructed variable has no buffer, size 0 and an empty name.
    Variable<float> variable;
    EXPECT_EQ(variable.GetData(), nullptr);
    EXPECT_EQ(variable.GetDescription().Size, 0);
    EXPECT_EQ(variable.GetDescription().Name, "");
}

TEST(VariableTest, SetDescriptionMakesFreshElementsAndCopiesEveryField)
{
    Variable<Vector3<float>> variable;
    VariableDesc desc = MakeDesc<Vector3<float>>("VertexNormal", 3);
    desc.Dynamic = true;
    desc.External = true;
    // SetDescription allocates Size elements, here three zero vectors, and keeps every description
    // field, so the held description compares equal to the one passed in.
    variable.SetDescription(desc);
    ASSERT_NE(variable.GetData(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(variable.GetElements()[i], Vector3<float>(0, 0, 0));
    }
    const VariableDesc& held = variable.GetDescription();
    EXPECT_EQ(held.Size, 3);
    EXPECT_TRUE(held.Dynamic);
    EXPECT_TRUE(held.External);
    EXPECT_EQ(held, desc);
}

TEST(VariableTest, ReadAndWriteCopyAtMostSizeElements)
{
    auto variable = MakeVariable<unsigned int>("TriangleList", {1, 2, 3});
    unsigned int out[5] = {9, 9, 9, 9, 9};
    // Read copies the smaller of the count and Size. Asking for 5 from 3 fills out[0..2] and
    // leaves the two trailing 9s, and counts of 0 or below copy nothing.
    variable->Read(out, 5);
    EXPECT_EQ(std::vector<unsigned int>(out, out + 5), (std::vector<unsigned int>{1, 2, 3, 9, 9}));

    unsigned int none[2] = {7, 7};
    variable->Read(none, 0);
    variable->Read(none, -3);
    EXPECT_EQ(none[0], 7u);

    const unsigned int in[5] = {10, 20, 30, 40, 50};
    // Write also stops at Size. Of the five inputs only 10, 20 and 30 land, and Size stays 3. The
    // later one-element write replaces only element 0, with 40.
    variable->Write(in, 5);
    EXPECT_EQ(variable->GetElements()[2], 30u);
    EXPECT_EQ(variable->GetDescription().Size, 3);
    variable->Write(in + 3, 1);
    EXPECT_EQ(variable->GetElements()[0], 40u);
    EXPECT_EQ(variable->GetElements()[1], 20u);
}

TEST(VariableTest, ShareableCloneSharesElementsOtherClonesCopyThem)
{
    // A shareable source hands the clone its own buffer, so SetValue on the source shows through
    // as Glass. Otherwise the clone keeps its copy, Stone.
    for (bool shareable : {true, false}) {
        SCOPED_TRACE(shareable ? "shareable" : "not shareable");
        auto source = MakeVariable<std::string>("MaterialName", {"Stone", "Wood"}, shareable);
        boost::intrusive_ptr<IVariable> clone = source->Clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetDescription().Size, 2);
        EXPECT_EQ(clone->GetDescription().Shareable, shareable);
        EXPECT_EQ(clone->GetData() == source->GetData(), shareable);
        EXPECT_EQ(boost::any_cast<std::string>(clone->GetValue(1)), "Wood");

        source->SetValue(0, boost::any(std::string("Glass")));
        EXPECT_EQ(boost::any_cast<std::string>(clone->GetValue(0)), shareable ? "Glass" : "Stone");
    }
}

TEST(VariableTest, SetDescriptionOnASharingCloneLeavesTheSourceElements)
{
    auto source = MakeVariable<float>("SystemTime", {1.0f, 2.0f}, true);
    boost::intrusive_ptr<IVariable> clone = source->Clone();
    // A new description on a sharing clone allocates a fresh buffer for the clone alone, so the
    // source keeps both of its elements and its size of 2.
    clone->SetDescription(MakeDesc<float>("SystemTime", 4, true));
    EXPECT_NE(clone->GetData(), source->GetData());
    EXPECT_EQ(source->GetElements()[1], 2.0f);
    EXPECT_EQ(source->GetDescription().Size, 2);
}

TEST(VariableTest, ValueAccessChecksTypeAndIndex)
{
    auto variable = MakeVariable<unsigned int>("EdgeList", {5});
    EXPECT_EQ(boost::any_cast<unsigned int>(variable->GetValue(0)), 5u);

    // SetValue needs the exact element type, so an int is refused for unsigned int and the element
    // stays 5. Index 1 of a one-element variable, and any index on an empty variable, throw the
    // library Exception.
    EXPECT_THROW(variable->SetValue(0, boost::any(6)), boost::bad_any_cast); // int, not unsigned
    EXPECT_EQ(variable->GetElements()[0], 5u);

    EXPECT_THROW(variable->GetValue(1), Vl::Core::Debug::Exception);
    EXPECT_THROW(variable->SetValue(1, boost::any(6u)), Vl::Core::Debug::Exception);
    Variable<float> empty;
    EXPECT_THROW(empty.SetValue(0, boost::any(1.0f)), Vl::Core::Debug::Exception);
}

TEST(VariableTest, SaveAddsOneElementChildPerElement)
{
    auto variable = MakeVariable<unsigned int>("TriangleList", {0, 1, 2});
    ChunkPtr chunk = Chunk::Create("Variable");
    // Each element becomes an Element child whose text is the element's value; the description is
    // not written here. An empty variable writes no children.
    variable->Serialize(chunk, true);
    ASSERT_EQ(chunk->GetChildCount(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunk->GetChildren()[i]->GetName(), "Element");
        EXPECT_EQ(chunk->GetChildren()[i]->GetValue(), std::to_string(i));
    }
    EXPECT_TRUE(chunk->GetAttributes().empty()); // the set writes the description

    Variable<float> empty;
    ChunkPtr none = Chunk::Create();
    empty.Serialize(none, true);
    EXPECT_EQ(none->GetChildCount(), 0u);
}

TEST(VariableTest, ScannedElementTextsReadLikeTheirScanFormats)
{
    struct Vector3Case {
        const char* text;
        Vector3<float> expected;
    };
    const Vector3Case vector3Cases[] = {
        {"1;2;3", {1, 2, 3}}, {" -1.5; 2e1;+3 ", {-1.5f, 20, 3}},
        // White space before a ";" too, as a document writer pads or indents (once refused).
        {"  1.65 ; 0 ; 0 ", {1.65f, 0, 0}}, {"\n    1\t;\n2 ;3\n  ", {1, 2, 3}},
        // Out of range reads as 0 or an infinity for that field alone; hex as "%f" reads it.
        {"1e-50;2;3", {0, 2, 3}},  {"1;1e50;3", {1, std::numeric_limits<float>::infinity(), 3}},
        {"0x10;-0x1p-1;3", {16, -0.5f, 3}},
    };
    // Each case loads a single Vector3 element from its text and compares it exactly with the
    // expected vector.
    for (const Vector3Case& c : vector3Cases) {
        ChunkPtr chunk = MakeVariableChunk("V", GetTypeName<Vector3<float>>(), "1", {c.text});
        Variable<Vector3<float>> variable;
        variable.Serialize(chunk, false);
        EXPECT_EQ(variable.GetElements()[0], c.expected) << "'" << c.text << "'";
    }

    ChunkPtr v2 = MakeVariableChunk("T", GetTypeName<Vector2<float>>(), "1", {"0.25;0.75"});
    Variable<Vector2<float>> texCoords;
    texCoords.Serialize(v2, false);
    EXPECT_EQ(texCoords.GetElements()[0], Vector2<float>(0.25f, 0.75f));

    // "-1" wraps as "%u" reads it, so the index checks refuse it rather than draw vertex 0; a
    // magnitude beyond 32 bits reads as the largest value, never as its low bits.
    ChunkPtr u = MakeVariableChunk("I", GetTypeName<unsigned int>(), "5",
                                   {"7", " 4294967295", "-1", "-2", "4294967296"});
    Variable<unsigned int> indices;
    indices.Serialize(u, false);
    // 4294967296 is 2^32, one past the range, and reads as 4294967295. The text -2 wraps to
    // 4294967294.
    EXPECT_EQ(std::vector<unsigned int>(indices.GetElements(), indices.GetElements() + 5),
              (std::vector<unsigned int>{7, 4294967295u, 4294967295u, 4294967294u,
                                         4294967295u}));
}

// A text that is not exactly the numbers of its element (one missing, one too many, a word, a
// trailing word) is refused naming the variable and the element; it never loads as zeros.
TEST(VariableTest, ElementTextsThatAreNotNumbersAreRefused)
{
    struct Case {
        std::string type;
        const char* text;
    };
    const std::string v3 = GetTypeName<Vector3<float>>();
    const std::string v2 = GetTypeName<Vector2<float>>();
    const std::string u = GetTypeName<unsigned int>();
    // The unsigned loader refuses 0x10, 1.5 and "12 13", even though the Vector3 loader reads hex
    // floats.
    const Case cases[] = {
        {v3, "x;y;z"}, {v3, "1;2"}, {v3, "1;x;3"}, {v3, ""}, {v3, "4 5 6"}, {v3, "1;2;3;4"},
        {v3, "1;+-2;3"}, {v3, "1;2;3abc"}, {v2, "3"}, {v2, "0;0;0"}, {v2, "a;b"},
        {u, "abc"}, {u, ""}, {u, "0x10"}, {u, "1.5"}, {u, "12 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " '" + c.text + "'");
        // Element 0 holds a valid text of the right shape for each type and element 1 holds the
        // bad one, so every message must name element 1. The chunk is rebuilt for unsigned and
        // Vector2 so that the first element fits.
        ChunkPtr chunk = MakeVariableChunk("Data", c.type, "2", {"1;1;1", c.text});
        if (c.type == u) {
            chunk = MakeVariableChunk("Data", c.type, "2", {"1", c.text});
        } else if (c.type == v2) {
            chunk = MakeVariableChunk("Data", c.type, "2", {"1;1", c.text});
        }
        const auto load = [&]() {
            if (c.type == v3) {
                Variable<Vector3<float>>().Serialize(chunk, false);
            } else if (c.type == v2) {
                Variable<Vector2<float>>().Serialize(chunk, false);
            } else {
                Variable<unsigned int>().Serialize(chunk, false);
            }
        };
        try {
            load();
            ADD_FAILURE() << "accepted";
        } catch (const Vl::Core::Debug::Exception& e) {
            const std::string message = e.GetMessage();
            // rfind at position 0 checks that the message starts with the prefix. The second check
            // looks for the bad text in quotes, followed by "is not".
            EXPECT_EQ(message.rfind("Unable to load shader variable \"Data\": element 1", 0), 0u)
                << message;
            EXPECT_NE(message.find(std::string("\"") + c.text + "\" is not"), std::string::npos)
                << message;
        }
    }
}

// A variable that already holds data: a failed load must leave it exactly as it was.
class VariableLoadTest : public ::testing::Test {
protected:
    // Each test starts from a variable named Before that holds the single element (1,2,3).
    void SetUp() override { variable = MakeVariable<Vector3<float>>("Before", {{1, 2, 3}}); }

    void ExpectUnchanged()
    {
        EXPECT_EQ(variable->GetDescription().Name, "Before");
        ASSERT_EQ(variable->GetDescription().Size, 1);
        EXPECT_EQ(variable->GetElements()[0], Vector3<float>(1, 2, 3));
    }

    boost::intrusive_ptr<Variable<Vector3<float>>> variable;
};

TEST_F(VariableLoadTest, RejectsSizesThatDoNotMatchTheDocument)
{
    const std::string type = GetTypeName<Vector3<float>>();
    struct Case {
        const char* size;
        std::initializer_list<const char*> elements;
        const char* message;
    };
    // A count that differs from "Size" throws exactly the loader's text.
    const std::string mismatch =
        "Unable to load shader variable, description size not matching element count.";
    // Sizes that disagree with the number of Element children throw exactly the mismatch text,
    // including huge sizes with one element or none. Negative sizes throw a message containing
    // "negative" and the quoted variable name.
    const Case cases[] = {
        {"3", {"1;2;3", "4;5;6"}, mismatch.c_str()},
        {"1", {"1;2;3", "4;5;6"}, mismatch.c_str()},
        {"2000000000", {"1;2;3"}, mismatch.c_str()},
        {"2147483647", {}, mismatch.c_str()},
        {"-1", {}, "negative"},
        {"-2147483648", {"1;2;3"}, "negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ChunkPtr chunk = MakeVariableChunk("Positions", type, c.size, c.elements);
        try {
            variable->Serialize(chunk, false);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            const std::string message = e.what();
            // The mismatch text is accepted only for cases that expect it. Any other message must
            // contain the case's word and the quoted name.
            if (message == mismatch) {
                EXPECT_EQ(c.message, mismatch);
            } else {
                EXPECT_NE(message.find(c.message), std::string::npos) << message;
                EXPECT_NE(message.find("\"Positions\""), std::string::npos) << message;
            }
        }
        // After every refusal the variable must still be Before with (1,2,3).
        ExpectUnchanged();
    }
}

TEST_F(VariableLoadTest, RejectsAnElementTypeOtherThanItsOwn)
{
    // An ElementType of float, Vector2 or empty is refused, with a message naming the variable and
    // the expected Vector3 type.
    for (const std::string& type : {GetTypeName<float>(), GetTypeName<Vector2<float>>(), std::string()}) {
        ChunkPtr chunk = MakeVariableChunk("Positions", type, "1", {"1;2;3"});
        try {
            variable->Serialize(chunk, false);
            ADD_FAILURE() << "no exception for '" << type << "'";
        } catch (const Vl::Core::Debug::Exception& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("\"Positions\""), std::string::npos) << message;
            EXPECT_NE(message.find(GetTypeName<Vector3<float>>()), std::string::npos) << message;
        }
        ExpectUnchanged();
    }
}

TEST_F(VariableLoadTest, MissingSizeThrowsBadAnyCast)
{
    ChunkPtr chunk = MakeVariableChunk("Positions", GetTypeName<Vector3<float>>(), "1", {"1;2;3"});
    // With no Size attribute the load throws boost::bad_any_cast rather than the library
    // Exception, and still changes nothing.
    chunk->RemoveAttribute("Size");
    EXPECT_THROW(variable->Serialize(chunk, false), boost::bad_any_cast);
    ExpectUnchanged();
}

TEST_F(VariableLoadTest, LoadsOnlyElementChildrenAndReplacesTheContent)
{
    ChunkPtr chunk = MakeVariableChunk("Positions", GetTypeName<Vector3<float>>(), "2", {"4;5;6"});
    // Children not named Element are skipped, so the two Element children match Size 2. The load
    // then replaces the name, the size and both elements.
    chunk->Add(Chunk::Create("Comment", "not an element"));
    chunk->Add(Chunk::Create("Element", "7;8;9"));
    variable->Serialize(chunk, false);
    EXPECT_EQ(variable->GetDescription().Name, "Positions");
    ASSERT_EQ(variable->GetDescription().Size, 2);
    EXPECT_EQ(variable->GetElements()[0], Vector3<float>(4, 5, 6));
    EXPECT_EQ(variable->GetElements()[1], Vector3<float>(7, 8, 9));
}

TEST(VariableTest, UnconvertibleElementTextThrowsAndLeavesTheVariable)
{
    auto variable = MakeVariable<float>("SystemTime", {1.0f});
    // The text "fast" cannot convert and throws bad_any_cast. The variable keeps size 1 and value
    // 1.0, even though the first text, 2.5, was valid.
    ChunkPtr chunk = MakeVariableChunk("SystemTime", GetTypeName<float>(), "2", {"2.5", "fast"});
    EXPECT_THROW(variable->Serialize(chunk, false), boost::bad_any_cast);
    ASSERT_EQ(variable->GetDescription().Size, 1);
    EXPECT_EQ(variable->GetElements()[0], 1.0f);
}

} // namespace
