/*
 * Tests the codec that writes a Chunk tree as XML text and reads it back, running it over an
 * in-memory stream through the Encode and Decode helpers. Any tree, including names and values XML
 * cannot hold as written, must come back equal and must encode again to the same bytes. Names get
 * the _xHH_ escape only where needed. Hand-written documents lose their formatting blanks, and
 * malformed, too deep or NUL-holding input throws with the file name and line.
 */
#include "Core/Data/XmlCodec.h"

#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/MemoryStream.h"

#include <gtest/gtest.h>

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Data::XmlCodec;
using Vl::Core::Io::MemoryStream;

namespace {

std::string Encode(const ChunkPtr& root)
{
    // Writes into a fresh memory stream and returns its whole contents as the encoded text.
    MemoryStream stream;
    XmlCodec().Encode(*root, stream);
    return stream.GetBytes();
}

ChunkPtr Decode(const std::string& text, const std::string& name = "test.xml")
{
    // The name goes both to the stream and to Decode, so any error can name the document; the
    // malformed-document test looks for it in every message.
    MemoryStream stream(text, name);
    return XmlCodec().Decode(stream, name);
}

// Names and values that XML cannot carry as they stand.
const char* const OddTexts[] = {
    "",
    "plain",
    "with space",
    "a<b>c",
    "ns:name",
    "1starts-with-digit",
    "xmlReserved",
    "_x41_ looks escaped",
    "_x_",
    "&amp; already",
    "quote\"apostrophe'",
    "semi;colon;1.5;2",
    "  leading and trailing  ",
    "   ",
    "line\nbreak\r\nwindows\rmac",
    "tab\there",
    "control\x01\x1f",
    "]]> ends cdata ]]]]>",
    "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
    "latin1 \xe9 invalid utf8 \xff",
};

} // namespace

TEST(XmlCodecTest, AnyTreeRoundTripsExactly)
{
    ChunkPtr root = Chunk::Create("Root");
    for (const char* text : OddTexts) {
        // Each odd text as a leaf's name and value, as an attribute key and value, and as the value
        // of a chunk that also has children (where indentation must not leak into the value).
        ChunkPtr leaf = Chunk::Create(text, text);
        leaf->SetAttribute(text, text);
        leaf->SetAttribute("plain", text);
        ChunkPtr parent = Chunk::Create(text, text);
        parent->Add(leaf);
        parent->Add(Chunk::Create("Second", ""));
        root->Add(parent);
        // The same text as the value of a plainly named leaf, so a value is tested apart from an
        // odd name.
        root->Add(Chunk::Create("Leaf", text));
    }
    std::string first = Encode(root);
    ChunkPtr decoded = Decode(first);
    // Each child is compared on its own first, so a failure names the text that did not come back
    // before the whole-tree check runs.
    for (size_t i = 0; i < root->GetChildCount(); ++i) {
        const Chunk& want = *root->GetChildren()[i];
        const Chunk& got = *decoded->GetChildren()[i];
        EXPECT_TRUE(want.Equals(got)) << "child " << i << " '" << want.GetName() << "' came back as '"
                                      << got.GetName() << "' value '" << got.GetValue() << "'";
    }
    EXPECT_TRUE(root->Equals(*decoded));
    // Encoding the decoded tree must give identical bytes, so loading a file and saving it again
    // leaves it unchanged.
    EXPECT_EQ(Encode(decoded), first) << "saving what was loaded gives the same bytes";
}

TEST(XmlCodecTest, NamesAreEscapedOnlyWhenNeeded)
{
    EXPECT_EQ(XmlCodec::EncodeName("VariableSet"), "VariableSet");
    EXPECT_EQ(XmlCodec::EncodeName("Vl_Core.Name-2"), "Vl_Core.Name-2");
    EXPECT_EQ(XmlCodec::EncodeName("a b"), "a_x20_b");
    EXPECT_EQ(XmlCodec::EncodeName("Vl::Orrel::Shader::Variable<float>"),
              "Vl_x3A__x3A_Orrel_x3A__x3A_Shader_x3A__x3A_Variable_x3C_float_x3E_");
    EXPECT_EQ(XmlCodec::DecodeName("Vl_x3A__x3A_Orrel"), "Vl::Orrel");
    EXPECT_EQ(XmlCodec::DecodeName("_xZZ_"), "_xZZ_") << "not an escape: kept as written";
}

TEST(XmlCodecTest, HandWrittenDocumentReadsWithoutFormattingWhitespace)
{
    // Blank text between tags is formatting and is dropped, so Scene and each Actor read with
    // empty values while Uri keeps its text.
    ChunkPtr root = Decode("<?xml version=\"1.0\"?>\n"
                           "<!-- a scene -->\n"
                           "<Scene>\n"
                           "  <Actor Class=\"Mesh\" Id=\"m1\">\n"
                           "    <Material Name=\"Wood\" Shader=\"s\"/>\n"
                           "    <Uri>art/tank.3ds</Uri>\n"
                           "  </Actor>\n"
                           "  <Actor Class=\"Light\" Id=\"l1\" Color=\"1;0.5;0;1\" />\n"
                           "</Scene>\n");
    EXPECT_EQ(root->GetName(), "Scene");
    EXPECT_EQ(root->GetValue(), "");
    auto actors = root->GetChildren("Actor");
    ASSERT_EQ(actors.size(), 2u);
    EXPECT_EQ(actors[0]->GetValue(), "");
    EXPECT_EQ(actors[0]->GetLine(), 4);
    EXPECT_EQ(actors[1]->GetLine(), 8);
    EXPECT_EQ(actors[0]->GetChild("Uri")->GetValue(), "art/tank.3ds");
    EXPECT_EQ(actors[0]->GetChild("Material")->GetAttribute("Shader"), "s");
    // A semicolon-separated value stays one string; the codec does not split it.
    EXPECT_EQ(actors[1]->GetAttribute("Color"), "1;0.5;0;1");
}

TEST(XmlCodecTest, MalformedDocumentThrowsNamingFileAndLine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each case pairs a broken text with a piece its message must hold; every message must also
    // hold the file name passed to Decode.
    const Case cases[] = {
        {"<Root>\n  <Child>\n</Root>\n", "line 3"},
        {"<Root>\n<A x=\"1\" x=\"2\"/>\n</Root>", "line 2"},
        {"", "no root element"},
        {"just text", "no root element"},
        {"<Root>\n\n<Open attr=\"unterminated>\n", "line 3"},
        // A second root would be dropped without a word.
        {"<Root/>\n<!-- -->\n<Second/>\n", "line 3: a second root element 'Second'"},
        // A name escaping a NUL could never be saved again.
        {"<Root>\n\n<a_x00_b/>\n</Root>", "line 3: the name 'a_x00_b' escapes a NUL character"},
        {"<Root>\n<A k_x00_=\"1\"/>\n</Root>", "line 2: the name 'k_x00_' escapes a NUL"},
    };
    for (const Case& c : cases) {
        try {
            Decode(c.text, "scenes/broken.xml");
            ADD_FAILURE() << "no exception for: " << c.text;
        } catch (const Vl::Core::Debug::Exception& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("scenes/broken.xml"), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

TEST(XmlCodecTest, DeeplyNestedDocumentIsRefusedNotOverflowed)
{
    std::string text;
    // 5000 nested elements, more than the reader accepts, must be refused with an exception rather
    // than run the stack out.
    for (int i = 0; i < 5000; ++i) {
        text += "<a>";
    }
    for (int i = 0; i < 5000; ++i) {
        text += "</a>";
    }
    EXPECT_THROW(Decode(text), Vl::Core::Debug::Exception);
}

TEST(XmlCodecTest, NulCharacterCannotBeSaved)
{
    // A NUL cannot be written in XML, even as a reference, so a value holding one is refused when
    // encoding.
    ChunkPtr root = Chunk::Create("Root", std::string("a\0b", 3));
    EXPECT_THROW(Encode(root), Vl::Core::Debug::Exception);
    // A name holding a NUL is named as a document would write it, not cut off at the NUL.
    try {
        Encode(Chunk::Create(std::string("a\0b", 3)));
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("chunk 'a_x00_b' holds a NUL character"),
                  std::string::npos)
            << e.what();
    }
}

// Attributes keep the order of the document when read and of their first setting when written:
// saved documents list them as they were made, and actors get their properties in that order.
TEST(XmlCodecTest, AttributesKeepTheirOrder)
{
    // The key _x41_ is read as A, as the expected map shows, and keeps its fourth place.
    ChunkPtr root = Decode("<A Zeta=\"1\" alpha=\"2\" Mid=\"3\" _x41_=\"4\"/>");
    const Chunk::AttributeMap expected = {{"Zeta", "1"}, {"alpha", "2"}, {"Mid", "3"}, {"A", "4"}};
    EXPECT_EQ(root->GetAttributes(), expected);

    // Changing a value keeps its key in place, a new key goes last and a removed key leaves no
    // gap, giving Zeta, alpha, A, Beta.
    root->SetAttribute("alpha", "changed");
    root->SetAttribute("Beta", "5");
    root->RemoveAttribute("Mid");
    const std::string text = Encode(root);
    EXPECT_NE(text.find("<A Zeta=\"1\" alpha=\"changed\" A=\"4\" Beta=\"5\" />"),
              std::string::npos)
        << text;

    ChunkPtr reordered = Decode("<A Beta=\"5\" _x41_=\"4\" alpha=\"changed\" Zeta=\"1\"/>");
    // Equals matches keys to keys whatever their order, so only a different value makes the trees
    // unequal.
    EXPECT_TRUE(root->Equals(*reordered)) << "order does not take part in the comparison";
    reordered->SetAttribute("Zeta", "2");
    EXPECT_FALSE(root->Equals(*reordered));
}

// Lines are counted once over the text, and stay right on every element of a long document.
TEST(XmlCodecTest, LinesOfManyElementsAreExact)
{
    std::string text = "<Root>\n";
    for (int i = 0; i < 2000; ++i) {
        // After each element come 1 + i % 3 line ends, so the gaps between elements cycle through
        // 1, 2 and 3 lines.
        text += "<E/>" + std::string(std::size_t(i % 3), '\n') + "\n";
    }
    text += "</Root>";
    ChunkPtr root = Decode(text);
    ASSERT_EQ(root->GetChildCount(), 2000u);
    int line = 2;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(root->GetChildren()[std::size_t(i)]->GetLine(), line) << i;
        line += 1 + i % 3;
    }
}
