/*
 * Tests XmlReader::Read, which parses a range of text into a Chunk tree and names the document in
 * its errors. Read wraps it for a whole string under the name docs/test.xml. Refusal turns a throw
 * into its message so that each case can check the wording. The tests cover what XML allows around
 * and inside elements, how attribute values are normalised and one-byte encodings become UTF-8,
 * attribute order and repeats, the message and line for each malformed text, chunks that outlive
 * their document, and the line each element starts on.
 */
#include "Core/Data/XmlReader.h"

#include "Core/Debug/Exception.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Data::XmlReader;

namespace {

ChunkPtr Read(const std::string& text)
{
    // The range is given by two pointers, so a NUL inside the string reaches the reader instead of
    // ending the text early.
    return XmlReader::Read(text.data(), text.data() + text.size(), "docs/test.xml");
}

// The message of the refusal of text, or "" when it reads.
std::string Refusal(const std::string& text)
{
    try {
        Read(text);
    } catch (const Vl::Core::Debug::Exception& e) {
        // The message carries the document name and the line, so callers search within it rather
        // than compare it whole.
        return e.what();
    }
    return std::string();
}

} // namespace

// What XML allows around and inside the elements, read as the writer of any XML means it.
TEST(XmlReaderTest, MarkupReadsAsXmlMeansIt)
{
    // what names the case in failure output, text is the whole document and value is what the root
    // R must hold after reading.
    struct Case {
        const char* what;
        std::string text;
        const char* value;
    };
    // The first case hides '>' and tag-like text inside quoted strings, comments, instructions and
    // the internal subset, so each must be skipped by its own closing mark, not by the first '>'
    // found. The second shows that unknown or broken references such as &nbsp; and &#; are kept as
    // written instead of refused.
    const Case cases[] = {
        {"declaration, instruction, comment and document type before the root",
         "\xEF\xBB\xBF<?xml version='1.0' encoding=\"UTF-8\"?>\n<?style href='a>b'?>\n"
         "<!-- <R>not this</R> -->\n"
         "<!DOCTYPE R SYSTEM \"r>.dtd\" [ <!ENTITY e '>'> <!-- ] > --> <?p ]>?> ]>\n"
         "<R>v</R>\n<!-- after -->\ntext after the root is not part of it\n",
         "v"},
        {"named and numeric references, unknown ones kept",
         "<R>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#xe9;&#x65E5; &#x1F600; &nbsp; &#; &#x41 &</R>",
         "<>&\"' AB\xC3\xA9\xE6\x97\xA5 \xF0\x9F\x98\x80 &nbsp; &#; &#x41 &"},
        {"CDATA keeps markup and references as written", "<R>a<![CDATA[<b>&amp;]]>c</R>",
         "a<b>&amp;c"},
        {"comments and instructions split text but drop nothing of it",
         "<R>a<!--x-->b<?p?>c</R>", "abc"},
        {"line ends and blanks of a leaf are its value", "<R>\r\n \t</R>", "\r\n \t"},
        {"blank text between children is formatting, other text and CDATA are not",
         "<R>\n  <![CDATA[ ]]>\n  <C/>\n  x\n  <C></C>&#32;<C>\n</C>\n</R>", " \n  x\n  "},
        {"blank text before the first child only is formatting too", "<R> <!-- --> <C/></R>", ""},
        {"end tags may hold blanks before '>'", "<R>v</R \n>", "v"},
    };
    for (const Case& c : cases) {
        ChunkPtr root;
        // ASSERT stops the loop at the first text that throws, because root would then be null for
        // the checks below.
        ASSERT_NO_THROW(root = Read(c.text)) << c.what;
        EXPECT_EQ(root->GetName(), "R") << c.what;
        EXPECT_EQ(root->GetValue(), c.value) << c.what;
    }
}

TEST(XmlReaderTest, AttributeValuesAreNormalisedAndDecoded)
{
    // In b each CR LF pair, lone CR, LF and tab becomes one space, as XML normalises attribute
    // values; c shows that the references &#10; and &#9; escape that rule and stay a line end and
    // a tab. It also shows that blanks around '=' are allowed.
    ChunkPtr root = Read("<R a='x\"y' b=\"1\r\n2\t3\n4\r5\" c = \"&lt;&#10;&#9;\" d=\"<>\"/>");
    const Chunk::AttributeMap expected = {
        {"a", "x\"y"}, {"b", "1 2 3 4 5"}, {"c", "<\n\t"}, {"d", "<>"}};
    EXPECT_EQ(root->GetAttributes(), expected);
}

// A scene written in ISO-8859-1 or windows-1252 reaches the engine in UTF-8, its own text (a
// character reference gives UTF-8 too): an address like "café.html" keeps its characters.
TEST(XmlReaderTest, DocumentsInOneByteEncodingsAreReadAsUtf8)
{
    const std::string cafe = "caf\xC3\xA9 \xE2\x82\xAC"; // "café €" in UTF-8
    const std::string oneByte = "caf\xE9 \x80";             // the same in windows-1252
    struct Case {
        const char* declaration;
        std::string text;    // attribute and value as written
        std::string read;    // as read
    };
    // latin1 and windows-1252 read the letters alike but give different text for the byte \x80.
    // UTF-8, a declaration without an encoding and no declaration at all all leave the bytes as
    // written.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xE9", "caf\xC3\xA9"},
        {"<?xml version='1.0' encoding='latin1'?>", "caf\xE9 \x80", "caf\xC3\xA9 \xC2\x80"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\" ?>", oneByte, cafe},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", cafe, cafe},
        {"<?xml version=\"1.0\"?>", cafe, cafe},
        {"", cafe, cafe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        ChunkPtr root;
        // The &#xE9; reference is added in every case, and it reads the same whatever the declared
        // encoding, because a reference names a character, not a byte.
        ASSERT_NO_THROW(root = Read(std::string(c.declaration) + "\n<R Uri=\"" + c.text + "\">" +
                                    c.text + "&#xE9;</R>"));
        EXPECT_EQ(root->GetValue(), c.read + "\xC3\xA9");
        EXPECT_EQ(root->GetAttributes(), (Chunk::AttributeMap{{"Uri", c.read}}));
        EXPECT_EQ(root->GetLine(), 2);
    }
}

// Many elements with many attributes: each keeps its own, in order, and a repeat past the keys
// compared directly is still found.
TEST(XmlReaderTest, ManyAttributesStayInOrderAndRepeatsAreFound)
{
    std::string text = "<R>";
    for (int e = 0; e < 3; ++e) {
        text += "<E";
        for (int a = 0; a < 40; ++a) {
            // Keys are written from k39 down to k0, so the expected order below can only come from
            // the document, never from sorting.
            text += " k" + std::to_string(39 - a) + "=\"" + std::to_string(e * 100 + a) + "\"";
        }
        text += "/>";
    }
    text += "</R>";
    ChunkPtr root = Read(text);
    ASSERT_EQ(root->GetChildCount(), 3u);
    for (int e = 0; e < 3; ++e) {
        const Chunk::AttributeMap& attributes = root->GetChildren()[size_t(e)]->GetAttributes();
        ASSERT_EQ(attributes.size(), 40u);
        for (int a = 0; a < 40; ++a) {
            // The attribute map is indexed by position and holds key and value pairs in document
            // order.
            EXPECT_EQ(attributes[size_t(a)].first, "k" + std::to_string(39 - a));
            EXPECT_EQ(attributes[size_t(a)].second, std::to_string(e * 100 + a));
        }
    }
    // Repeats among the first keys and far past them.
    for (int count : {3, 40}) {
        std::string element = "<E";
        for (int a = 0; a < count; ++a) {
            element += " k" + std::to_string(a) + "='1'";
        }
        // k1 is repeated last. With count 3 it is close to its first use, and with count 40 it is
        // thirty-eight keys past it; both must give the same message and line.
        element += " k1='2'/>";
        EXPECT_NE(Refusal("<R>\n" + element + "</R>").find("line 2: attribute 'k1' given twice"),
                  std::string::npos)
            << count;
    }
}

// Every malformed text is refused with the document's name and the line of the fault.
TEST(XmlReaderTest, MalformedTextIsRefusedWithItsLine)
{
    struct Case {
        std::string text;
        const char* expected;
    };
    // The first text is built with an explicit length of 12 so that the NUL stays inside it. An
    // element left open is reported at the line of its start tag, not at the end of the text, and
    // a mismatched end tag names both lines. Each expected piece must directly follow the quoted
    // document name and a comma, so the line comes first in every message.
    const Case cases[] = {
        {std::string("<R>\nab\0c</R>", 12), "line 2: a NUL character"},
        {"<R>\n&#0;</R>", "line 2: a character reference to no character"},
        {"<R a='&#x110000;'/>", "line 1: a character reference to no character"},
        {"<R>\n<!-- open", "line 2: a comment that is not closed"},
        {"<R>\n<![CDATA[ open", "line 2: a CDATA section that is not closed"},
        {"<R>\n<?p open", "line 2: a processing instruction that is not closed"},
        {"<R>\n<? no name ?></R>", "line 2: a processing instruction without a name"},
        {"\n<!DOCTYPE R [ \"", "line 2: a document type declaration that is not closed"},
        {"<R>\n<!DOCTYPE R></R>", "line 2: a document type declaration inside an element"},
        {"<?xml version=1.0?><R/>", "line 1: a malformed XML declaration"},
        {"<R>\n<?xml version='1.0'?></R>", "line 2: an XML declaration inside an element"},
        {"<R>\n< C/></R>", "line 2: a '<' that starts no tag"},
        {"<R>\n<!ELEMENT x></R>", "line 2: a '<' that starts no tag"},
        {"<R>\n<", "line 2: a '<' at the end of the text"},
        {"<R/>\n</R>", "line 2: an end tag '</R>' with no element open"},
        {"<R>\n<C>\n</R>", "line 3: the end tag '</R>' does not match element 'C' of line 2"},
        {"<R>\n<C></C x>", "line 2: the end tag '</C>' is not closed by '>'"},
        {"<R>\n  <C>\n", "line 2: element 'C' is not closed"},
        {"<R>\n<C a='1'", "line 2: the tag of element 'C' is not closed"},
        {"<R>\n<C a='1'b='2'/>", "line 2: a malformed attribute in the tag of element 'C'"},
        {"<R>\n<C a/>", "line 2: attribute 'a' has no '='"},
        {"<R>\n<C a=1/>", "line 2: the value of attribute 'a' is not quoted"},
        {"<R>\n<C a=\"1/>\n</R>", "line 2: the value of attribute 'a' is not closed"},
        {"<R>\n<C / >", "line 2: a '/' in a tag not followed by '>'"},
    };
    for (const Case& c : cases) {
        const std::string message = Refusal(c.text);
        EXPECT_NE(message.find("'docs/test.xml', " + std::string(c.expected)), std::string::npos)
            << "text: " << c.text << "\nmessage: " << message;
    }
}

// The chunks of one document share memory: a chunk kept after the rest of its document has gone
// stays whole, and so do chunks added to it or taken into other trees.
TEST(XmlReaderTest, KeptChunksOutliveTheirDocument)
{
    ChunkPtr kept;
    ChunkPtr other = Chunk::Create("Other");
    {
        // kept and other take chunks from this document; once root goes out of scope at the
        // closing brace, they are the only owners left.
        ChunkPtr root = Read("<R><A x='1'><B>deep text that is longer than a short string</B></A>"
                             "<C/></R>");
        kept = root->GetChild("A");
        other->Add(root->GetChild("C"));
        // A chunk made in code is added to a parsed one, so the kept tree mixes the document's
        // chunks with a separately created one.
        kept->Add(Chunk::Create("Added", "made in code"));
    }
    ASSERT_EQ(kept->GetChildCount(), 2u);
    EXPECT_EQ(kept->GetAttribute("x"), "1");
    EXPECT_EQ(kept->GetChild("B")->GetValue(), "deep text that is longer than a short string");
    EXPECT_EQ(kept->GetChild("Added")->GetValue(), "made in code");
    EXPECT_EQ(other->GetChild("C")->GetName(), "C");
    // Dropping kept leaves C, now held only by other, still readable.
    kept.reset();
    EXPECT_EQ(other->GetChild("C")->GetName(), "C");
}

// Every element carries the line its start tag begins on, whatever kinds of text, markup and
// line ends come before it.
TEST(XmlReaderTest, ElementsCarryTheLineTheirTagStartsOn)
{
    const std::string text = "<?xml version=\"1.0\"?>\n"                     // 1
                             "<R\n"                                         // 2
                             "  a=\"1\n"                                    // 3
                             "2\">\n"                                       // 4
                             "<A>text\n"                                    // 5
                             "more</A><B\n"                                 // 6
                             "/>\n"                                         // 7
                             "<!-- a comment\n"                             // 8
                             "--><C><![CDATA[x\n"                           // 9
                             "y]]></C\n"                                    // 10
                             "><D>&amp;\n"                                  // 11
                             "</D>\r\n"                                     // 12
                             "  <E>leaf</E><F>a leaf text longer than a block\n" // 13
                             "\n"                                           // 14
                             "and more</F>\n"                               // 15
                             "<G a='x\n"                                    // 16
                             "y'>\n"                                        // 17
                             "  <H/>\n"                                     // 18
                             "</G\n"                                        // 19
                             "><I/></R>\n";                                 // 20
    const ChunkPtr root = Read(text);
    EXPECT_EQ(root->GetLine(), 2);
    const std::pair<const char*, int> expected[] = {{"A", 5}, {"B", 6}, {"C", 9},  {"D", 11},
                                                    {"E", 13}, {"F", 13}, {"G", 16}, {"I", 20}};
    ASSERT_EQ(root->GetChildCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(root->GetChildren()[i]->GetName(), expected[i].first);
        EXPECT_EQ(root->GetChildren()[i]->GetLine(), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(root->GetChild("G")->GetChild("H")->GetLine(), 18);
    EXPECT_NE(Refusal(text + "<S/>").find("line 21: a second root element 'S'"), std::string::npos);
}
