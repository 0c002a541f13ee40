#include "Core/Data/XmlReader.h"

#include "Core/Data/ChunkArena.h"
#include "Core/Data/XmlCodec.h"
#include "Core/Data/XmlScan.h"
#include "Core/Debug/Exception.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace Vl::Core::Data {

namespace {

using namespace XmlScan;

std::string NameOf(const char* begin, const char* end)
{
    std::string name(begin, end);
    return IsEscaped(begin, end) ? XmlCodec::DecodeName(name) : name;
}

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The reading of one document: one pass over its text, with the elements not yet closed on a stack.
class Parser {
public:
    // The text [begin, end) of the document called name; the text must outlive the parser.
    Parser(const char* begin, const char* end, const std::string& name);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    ChunkPtr Read();

private:
    // An element whose end tag has not been met yet.
    struct Open {
        Chunk* chunk;
        const char* name;
        std::size_t nameLength;
        bool hasElements;
        bool sawBlank;
        std::string value;
        std::string kept;
    };

    void ReadMarkup();
    void ReadStartTag();
    bool ReadAttributes(Chunk& chunk, const char* tag);
    bool ReadLeaf(Chunk& chunk, const char* name, const char* nameEnd);
    void ReadEndTag();
    void ReadText();
    void ReadCdata();
    void ReadComment();
    void ReadInstruction();
    void ReadDocumentType();
    void AddText(const char* begin, const char* end, bool cdata);
    void Close();
    void AppendText(std::string& out, const char* begin, const char* end, bool attribute);
    const char* AppendReference(std::string& out, const char* at, const char* end);
    const char* SkipPast(const char* at, const char* what, const char* missing);
    std::string DecodedName(const char* begin, const char* end);
    [[noreturn]] void Fail(const char* at, const std::string& what);
    int LineOf(const char* at);
    void Counted(const char* from, const char* to, int lineEnds);

    const char* mBegin;
    const char* mEnd;
    const char* mAt;
    const std::string& mName;
    ChunkArena* mArena;
    ChunkPtr mRoot;
    // Open elements from the root inwards, each owned by its parent (the root by mRoot); entries
    // past mDepth are kept for their strings.
    std::vector<Open> mOpen;
    std::size_t mDepth = 0;
    // The attributes of the start tag being read.
    Chunk::AttributeMap mAttributes;
    // Keys of an element with many attributes, to find one given twice.
    std::unordered_set<std::string> mKeys;
    // Lines are counted forward from the last answer.
    const char* mLineAt;
    int mLine = 1;
};

Parser::Parser(const char* begin, const char* end, const std::string& name)
    : mBegin(begin), mEnd(end), mAt(begin), mName(name), mArena(ChunkArena::Create()),
      mLineAt(begin)
{
}

Parser::~Parser()
{
    // The chunks first: the arena goes once the last of them has.
    mRoot.reset();
    mOpen.clear();
    mArena->Release();
}

ChunkPtr Parser::Read()
{
    // XML forbids NUL, and none could be saved again.
    const void* const nul =
        mBegin == mEnd ? nullptr : std::memchr(mBegin, 0, std::size_t(mEnd - mBegin));
    if (nul) {
        Fail(static_cast<const char*>(nul), "a NUL character");
    }
    if (StartsWith(mAt, mEnd, "\xEF\xBB\xBF")) {
        mAt += 3;
    }
    while (mAt < mEnd) {
        if (*mAt == '<') {
            ReadMarkup();
        } else {
            ReadText();
        }
    }
    if (mDepth != 0) {
        const Open& open = mOpen[mDepth - 1];
        VL_THROW("Data: malformed document '" + mName + "', line "
                 + std::to_string(open.chunk->GetLine()) + ": element '" + open.chunk->GetName()
                 + "' is not closed");
    }
    if (!mRoot) {
        VL_THROW("Data: document '" + mName + "' has no root element");
    }
    return mRoot;
}

void Parser::ReadMarkup()
{
    const char* next = mAt + 1;
    if (next == mEnd) {
        Fail(mAt, "a '<' at the end of the text");
    }
    if (IsNameStart(*next)) {
        ReadStartTag();
    } else if (*next == '/') {
        ReadEndTag();
    } else if (*next == '?') {
        ReadInstruction();
    } else if (StartsWith(mAt, mEnd, "<!--")) {
        ReadComment();
    } else if (StartsWith(mAt, mEnd, "<![CDATA[")) {
        ReadCdata();
    } else if (StartsWith(mAt, mEnd, "<!DOCTYPE")) {
        ReadDocumentType();
    } else {
        Fail(mAt, "a '<' that starts no tag");
    }
}

void Parser::ReadStartTag()
{
    const char* const tag = mAt;
    const char* const name = tag + 1;
    unsigned nameClasses;
    const char* const nameEnd = SkipName(name, mEnd, nameClasses);
    if (mDepth == 0 && mRoot) {
        // A document has one root; a second would be dropped without a word.
        VL_THROW("Data: document '" + mName + "', line " + std::to_string(LineOf(tag))
                 + ": a second root element '" + std::string(name, nameEnd) + "'");
    }
    if (mDepth > std::size_t(XmlReader::MaxDepth)) {
        VL_THROW("Data: document '" + mName + "', line " + std::to_string(LineOf(tag))
                 + ": elements nested deeper than " + std::to_string(XmlReader::MaxDepth)
                 + " levels");
    }
    ChunkPtr chunk = mArena->CreateChunk();
    if ((nameClasses & UnderscoreByte) != 0 && IsEscaped(name, nameEnd)) {
        chunk->SetName(DecodedName(name, nameEnd));
    } else {
        chunk->SetName(std::string(name, nameEnd));
    }
    chunk->SetLine(LineOf(tag));
    mAt = nameEnd;
    const bool empty = ReadAttributes(*chunk, tag);
    // The tag's lines now, so that the scans of the text after it can count on.
    LineOf(mAt);
    if (mDepth != 0) {
        Open& parent = mOpen[mDepth - 1];
        if (!parent.hasElements) {
            // From the first child element on, whitespace-only text is formatting.
            parent.hasElements = true;
            if (parent.sawBlank) {
                parent.value.swap(parent.kept);
            }
        }
    }
    Chunk* const made = chunk.get();
    if (mDepth == 0) {
        mRoot = std::move(chunk);
    } else {
        mOpen[mDepth - 1].chunk->Add(std::move(chunk));
    }
    if (empty || ReadLeaf(*made, name, nameEnd)) {
        return;
    }
    if (mOpen.size() == mDepth) {
        mOpen.emplace_back();
    }
    Open& open = mOpen[mDepth++];
    open.chunk = made;
    open.name = name;
    open.nameLength = std::size_t(nameEnd - name);
    open.hasElements = false;
    open.sawBlank = false;
    open.value.clear();
    open.kept.clear();
}

// Attributes up to the end of the start tag; true for an empty-element tag ("/>").
bool Parser::ReadAttributes(Chunk& chunk, const char* tag)
{
    // Kept in document order. XML forbids a key given twice, and a silent choice of one value
    // would hide a typing mistake. A few keys are compared directly; past that a set of the keys
    // finds repeats, so a huge attribute list stays linear.
    // They are gathered apart first, so that the chunk's list is allocated once at its size.
    constexpr std::size_t DirectComparisons = 16;
    Chunk::AttributeMap& attributes = mAttributes;
    attributes.clear();
    const char* at = mAt;
    for (;;) {
        const char* const space = at;
        at = SkipSpace(at, mEnd);
        if (at == mEnd) {
            Fail(tag, "the tag of element '" + chunk.GetName() + "' is not closed");
        }
        if (*at == '>' || *at == '/') {
            if (*at == '/' && (at + 1 == mEnd || at[1] != '>')) {
                Fail(at, "a '/' in a tag not followed by '>'");
            }
            if (!attributes.empty()) {
                Chunk::AttributeMap& kept = chunk.GetAttributes();
                kept.reserve(attributes.size());
                std::move(attributes.begin(), attributes.end(), std::back_inserter(kept));
            }
            mAt = at + (*at == '>' ? 1 : 2);
            return *at == '/';
        }
        if (at == space || !IsNameStart(*at)) {
            Fail(at, "a malformed attribute in the tag of element '" + chunk.GetName() + "'");
        }
        const char* const keyBegin = at;
        const char* const keyEnd = SkipName(at, mEnd);
        std::string key = DecodedName(keyBegin, keyEnd);
        at = SkipSpace(keyEnd, mEnd);
        if (at == mEnd || *at != '=') {
            Fail(at, "attribute '" + key + "' has no '='");
        }
        at = SkipSpace(at + 1, mEnd);
        if (at == mEnd || (*at != '"' && *at != '\'')) {
            Fail(at, "the value of attribute '" + key + "' is not quoted");
        }
        const char* const valueBegin = at + 1;
        const char* const valueEnd =
            static_cast<const char*>(std::memchr(valueBegin, *at, std::size_t(mEnd - valueBegin)));
        if (!valueEnd) {
            Fail(keyBegin, "the value of attribute '" + key + "' is not closed");
        }
        bool repeated = false;
        if (attributes.size() < DirectComparisons) {
            for (const auto& existing : attributes) {
                repeated = repeated || existing.first == key;
            }
        } else {
            if (attributes.size() == DirectComparisons) {
                mKeys.clear();
                for (const auto& existing : attributes) {
                    mKeys.insert(existing.first);
                }
            }
            repeated = !mKeys.insert(key).second;
        }
        if (repeated) {
            VL_THROW("Data: document '" + mName + "', line " + std::to_string(chunk.GetLine())
                     + ": attribute '" + key + "' given twice");
        }
        std::string value;
        AppendText(value, valueBegin, valueEnd, true);
        attributes.emplace_back(std::move(key), std::move(value));
        at = valueEnd + 1;
    }
}

// The usual element without children, its text plain and straight followed by its end tag
// ("<Name>text</Name>"), read in one step; false leaves anything else to the general path.
bool Parser::ReadLeaf(Chunk& chunk, const char* name, const char* nameEnd)
{
    const TextRun run = ScanText(mAt, mEnd);
    const char* const at = run.stop;
    const std::size_t length = std::size_t(nameEnd - name);
    if (run.reference || std::size_t(mEnd - at) < length + 3 || at[1] != '/'
        || at[length + 2] != '>' || !Equal(at + 2, name, length)) {
        return false;
    }
    chunk.SetValue(std::string(mAt, at));
    Counted(mAt, at + length + 3, run.lineEnds);
    mAt = at + length + 3;
    return true;
}

void Parser::ReadEndTag()
{
    const char* const tag = mAt;
    const char* const name = tag + 2;
    const char* const nameEnd = SkipName(name, mEnd);
    if (mDepth == 0) {
        Fail(tag, "an end tag '</" + std::string(name, nameEnd) + ">' with no element open");
    }
    const Open& open = mOpen[mDepth - 1];
    if (std::size_t(nameEnd - name) != open.nameLength
        || !Equal(name, open.name, open.nameLength)) {
        Fail(tag, "the end tag '</" + std::string(name, nameEnd) + ">' does not match element '"
                      + std::string(open.name, open.nameLength) + "' of line "
                      + std::to_string(open.chunk->GetLine()));
    }
    const char* const at = SkipSpace(nameEnd, mEnd);
    if (at == mEnd || *at != '>') {
        Fail(tag, "the end tag '</" + std::string(name, nameEnd) + ">' is not closed by '>'");
    }
    mAt = at + 1;
    LineOf(mAt);
    Close();
}

void Parser::Close()
{
    Open& open = mOpen[--mDepth];
    open.chunk->SetValue(std::move(open.value));
}

void Parser::ReadText()
{
    const TextRun run = ScanText(mAt, mEnd);
    // Text outside the root element is not part of the tree, nor is the formatting between child
    // elements (AddText finds blank text that only references make).
    if (mDepth != 0 && !(run.blank && mOpen[mDepth - 1].hasElements)) {
        AddText(mAt, run.stop, false);
    }
    Counted(mAt, run.stop, run.lineEnds);
    mAt = run.stop;
}

void Parser::ReadCdata()
{
    const char* const begin = mAt + 9;
    const char* const end = Find(begin, mEnd, "]]>");
    if (!end) {
        Fail(mAt, "a CDATA section that is not closed");
    }
    if (mDepth != 0) {
        AddText(begin, end, true);
    }
    mAt = end + 3;
}

void Parser::ReadComment()
{
    mAt = SkipPast(mAt + 4, "-->", "a comment that is not closed");
}

// Processing instructions are skipped. The XML declaration ("<?xml ...?>") is one too, but its
// pseudo-attributes must be well formed, and it may not stand inside an element.
void Parser::ReadInstruction()
{
    const char* const start = mAt;
    const char* const name = mAt + 2;
    const char* at = SkipName(name, mEnd);
    if (at == name || !IsNameStart(*name)) {
        Fail(start, "a processing instruction without a name");
    }
    const bool declaration = at - name == 3 && (name[0] | ' ') == 'x' && (name[1] | ' ') == 'm'
                             && (name[2] | ' ') == 'l';
    if (!declaration) {
        mAt = SkipPast(at, "?>", "a processing instruction that is not closed");
        return;
    }
    if (mDepth != 0) {
        Fail(start, "an XML declaration inside an element");
    }
    for (;;) {
        const char* const space = at;
        at = SkipSpace(at, mEnd);
        if (StartsWith(at, mEnd, "?>")) {
            mAt = at + 2;
            return;
        }
        if (at == mEnd || at == space || !IsNameStart(*at)) {
            Fail(start, "a malformed XML declaration");
        }
        at = SkipSpace(SkipName(at, mEnd), mEnd);
        if (at == mEnd || *at != '=') {
            Fail(start, "a malformed XML declaration");
        }
        at = SkipSpace(at + 1, mEnd);
        const char* const close = at == mEnd || (*at != '"' && *at != '\'')
                                      ? nullptr
                                      : static_cast<const char*>(std::memchr(
                                          at + 1, *at, std::size_t(mEnd - at - 1)));
        if (!close) {
            Fail(start, "a malformed XML declaration");
        }
        at = close + 1;
    }
}

// The document type declaration is skipped: quoted texts, comments and instructions in it may hold
// any '>', and its internal subset is bracketed.
void Parser::ReadDocumentType()
{
    if (mDepth != 0) {
        Fail(mAt, "a document type declaration inside an element");
    }
    const char* const start = mAt;
    const char* at = mAt + 9;
    int brackets = 0;
    while (at < mEnd) {
        const char c = *at;
        if (c == '"' || c == '\'') {
            const char* close =
                static_cast<const char*>(std::memchr(at + 1, c, std::size_t(mEnd - at - 1)));
            if (!close) {
                break;
            }
            at = close + 1;
        } else if (StartsWith(at, mEnd, "<!--")) {
            mAt = at;
            at = SkipPast(at + 4, "-->", "a comment that is not closed");
        } else if (StartsWith(at, mEnd, "<?")) {
            mAt = at;
            at = SkipPast(at + 2, "?>", "a processing instruction that is not closed");
        } else {
            if (c == '[') {
                ++brackets;
            } else if (c == ']' && brackets > 0) {
                --brackets;
            } else if (c == '>' && brackets == 0) {
                mAt = at + 1;
                return;
            }
            ++at;
        }
    }
    Fail(start, "a document type declaration that is not closed");
}

void Parser::AddText(const char* begin, const char* end, bool cdata)
{
    Open& open = mOpen[mDepth - 1];
    std::string& value = open.value;
    const std::size_t size = value.size();
    if (cdata) {
        value.append(begin, end);
    } else {
        AppendText(value, begin, end, false);
    }
    // Whitespace-only text of an element with child elements is formatting; whether the element
    // has any is known at its first child, so until then the text is gathered both ways.
    const bool blank = !cdata && IsBlank(value.data() + size, value.data() + value.size());
    if (open.hasElements) {
        if (blank) {
            value.resize(size);
        }
    } else if (blank) {
        if (!open.sawBlank) {
            open.sawBlank = true;
            open.kept.assign(value, 0, size);
        }
    } else if (open.sawBlank) {
        open.kept.append(value, size, std::string::npos);
    }
}

// Text with its references replaced; in an attribute value each tab and line end (a CR LF pair
// counting as one) becomes a space, as XML normalises attributes.
void Parser::AppendText(std::string& out, const char* begin, const char* end, bool attribute)
{
    if (!attribute) {
        while (const char* amp =
                   static_cast<const char*>(std::memchr(begin, '&', std::size_t(end - begin)))) {
            out.append(begin, amp);
            begin = AppendReference(out, amp, end);
        }
        out.append(begin, end);
        return;
    }
    const char* run = begin;
    for (const char* at = begin; at < end;) {
        const char c = *at;
        if (c == '&') {
            out.append(run, at);
            at = AppendReference(out, at, end);
            run = at;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out.append(run, at);
            out += ' ';
            at += (c == '\r' && at + 1 < end && at[1] == '\n') ? 2 : 1;
            run = at;
        } else {
            ++at;
        }
    }
    out.append(run, end);
}

// The reference at '&': a named or numeric one is replaced, anything else keeps its '&' as
// written. Returns where the text goes on.
const char* Parser::AppendReference(std::string& out, const char* at, const char* end)
{
    static const struct {
        const char* name;
        char character;
    } Named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& named : Named) {
        if (StartsWith(at, end, named.name)) {
            out += named.character;
            return at + std::strlen(named.name);
        }
    }
    if (StartsWith(at, end, "&#")) {
        const char* p = at + 2;
        const bool hex = p < end && *p == 'x';
        p += hex ? 1 : 0;
        const char* const digits = p;
        unsigned long code = 0;
        for (int digit; p < end && (digit = DigitValue(*p, hex)) >= 0; ++p) {
            code = std::min(code * (hex ? 16 : 10) + unsigned(digit), 0x110000ul);
        }
        if (p != digits && p < end && *p == ';') {
            if (code == 0 || code > 0x10FFFF) {
                Fail(at, "a character reference to no character");
            }
            AppendUtf8(out, code);
            return p + 1;
        }
    }
    out += '&';
    return at + 1;
}

const char* Parser::SkipPast(const char* at, const char* what, const char* missing)
{
    const char* const found = Find(at, mEnd, what);
    if (!found) {
        Fail(mAt, missing);
    }
    return found + std::strlen(what);
}

// A name of the text with its escapes decoded. An escaped NUL is refused like a raw one: no
// document could carry the name again.
std::string Parser::DecodedName(const char* begin, const char* end)
{
    std::string name = NameOf(begin, end);
    if (name.find('\0') != std::string::npos) {
        Fail(begin, "the name '" + std::string(begin, end) + "' escapes a NUL character");
    }
    return name;
}

void Parser::Fail(const char* at, const std::string& what)
{
    VL_THROW("Data: malformed document '" + mName + "', line " + std::to_string(LineOf(at)) + ": "
             + what);
}

// The scans of text, which pass every byte, count its line ends on the way: [from, to) held
// lineEnds of them. Taken when the count so far stands at from.
void Parser::Counted(const char* from, const char* to, int lineEnds)
{
    if (mLineAt == from) {
        mLine += lineEnds;
        mLineAt = to;
    }
}

// Line of a place in the text: counted on from the last place asked for, which is the usual case
// (elements come in document order); an earlier place is counted from the start.
int Parser::LineOf(const char* at)
{
    if (at < mLineAt) {
        mLineAt = mBegin;
        mLine = 1;
    }
    mLine += CountLineEnds(mLineAt, at);
    mLineAt = at;
    return mLine;
}

} // namespace

namespace {

// The encoding the document's declaration names, in lower case; empty when it names none.
std::string DeclaredEncoding(const char* begin, const char* end)
{
    if (!StartsWith(begin, end, "<?xml")) {
        return std::string();
    }
    const char* close = begin;
    while (close != end && !StartsWith(close, end, "?>")) {
        ++close;
    }
    const std::string declaration(begin, close);
    std::size_t at = declaration.find("encoding");
    at = at == std::string::npos ? at : declaration.find_first_of("\"'", at);
    const std::size_t stop =
        at == std::string::npos ? at : declaration.find(declaration[at], at + 1);
    if (stop == std::string::npos) {
        return std::string();
    }
    std::string encoding = declaration.substr(at + 1, stop - at - 1);
    for (char& c : encoding) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return encoding;
}

// The characters of windows-1252's bytes 0x80 to 0x9F; 0 where it has none (the byte then reads
// as in ISO-8859-1).
constexpr unsigned short Windows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The text of a document in a one-byte encoding, as UTF-8.
std::string OneByteToUtf8(const char* begin, const char* end, bool windows1252)
{
    std::string out;
    out.reserve(std::size_t(end - begin));
    for (const char* at = begin; at != end; ++at) {
        const unsigned char byte = static_cast<unsigned char>(*at);
        unsigned long code = byte;
        if (windows1252 && byte >= 0x80 && byte < 0xA0 && Windows1252High[byte - 0x80] != 0) {
            code = Windows1252High[byte - 0x80];
        }
        AppendUtf8(out, code);
    }
    return out;
}

} // namespace

ChunkPtr XmlReader::Read(const char* begin, const char* end, const std::string& name)
{
    // The engine's texts are UTF-8 (character references are read so): a document declared in
    // ISO-8859-1 or windows-1252 is read in UTF-8, so its names and addresses reach the engine
    // as the same characters.
    static const char* const latin1[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
                                         "latin-1",    "l1",        "iso-ir-100", "cp819",
                                         "ibm819",     "csisolatin1"};
    static const char* const windows[] = {"windows-1252", "cp1252", "x-cp1252"};
    const std::string encoding = DeclaredEncoding(begin, end);
    const auto named = [&encoding](const auto& names) {
        return std::find(std::begin(names), std::end(names), encoding) != std::end(names);
    };
    if (named(latin1) || named(windows)) {
        const std::string text = OneByteToUtf8(begin, end, named(windows));
        return Parser(text.data(), text.data() + text.size(), name).Read();
    }
    return Parser(begin, end, name).Read();
}

} // namespace Vl::Core::Data
