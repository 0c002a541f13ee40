#include "Core/Data/XmlCodec.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/Stream.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Vl::Core::Data {

namespace {

const char* const HexDigits = "0123456789ABCDEF";
const char* const EmptyName = "_x_";
// Reading recurses per level; deeper documents are refused rather than exhausting the stack.
constexpr int MaxDepth = 1000;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool StartsWithXml(const std::string& name)
{
    return name.size() >= 3 && (name[0] == 'x' || name[0] == 'X') && (name[1] == 'm' || name[1] == 'M')
           && (name[2] == 'l' || name[2] == 'L');
}

void AppendEscapedByte(std::string& out, unsigned char byte)
{
    out += "_x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 15];
    out += '_';
}

// Text and attribute escaping. Line ends, tabs and other control characters become references so
// that attribute normalisation and line-end handling of the reader cannot change them.
void AppendEscapedText(std::string& out, const std::string& text, bool attribute)
{
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            if (byte < 0x20 && (attribute || (c != '\n' && c != '\t'))) {
                out += "&#";
                out += std::to_string(int(byte));
                out += ';';
            } else {
                out += c;
            }
        }
    }
}

// CDATA keeps every byte but "]]>", which is split over two sections.
void AppendCdata(std::string& out, const std::string& text)
{
    out += "<![CDATA[";
    size_t start = 0;
    for (size_t end; (end = text.find("]]>", start)) != std::string::npos; start = end + 2) {
        out.append(text, start, end + 2 - start);
        out += "]]><![CDATA[";
    }
    out.append(text, start, std::string::npos);
    out += "]]>";
}

void CheckNoNul(const Chunk& chunk, const std::string& text)
{
    if (text.find('\0') != std::string::npos) {
        VL_THROW("Data: chunk '" + chunk.GetName() + "' holds a NUL character, which XML cannot carry");
    }
}

void AppendIndent(std::string& out, int depth)
{
    out.append(size_t(depth) * 2, ' ');
}

void AppendChunk(std::string& out, const Chunk& chunk, int depth)
{
    std::string name = XmlCodec::EncodeName(chunk.GetName());
    AppendIndent(out, depth);
    out += '<';
    out += name;
    for (const auto& [key, value] : chunk.GetAttributes()) {
        CheckNoNul(chunk, key);
        CheckNoNul(chunk, value);
        out += ' ';
        out += XmlCodec::EncodeName(key);
        out += "=\"";
        AppendEscapedText(out, value, true);
        out += '"';
    }
    CheckNoNul(chunk, chunk.GetName());
    CheckNoNul(chunk, chunk.GetValue());
    const ChunkList& children = chunk.GetChildren();
    if (children.empty()) {
        if (chunk.GetValue().empty()) {
            out += " />\n";
            return;
        }
        out += '>';
        AppendEscapedText(out, chunk.GetValue(), false);
    } else {
        out += '>';
        if (!chunk.GetValue().empty()) {
            AppendCdata(out, chunk.GetValue());
        }
        out += '\n';
        for (const ChunkPtr& child : children) {
            AppendChunk(out, *child, depth + 1);
        }
        AppendIndent(out, depth);
    }
    out += "</";
    out += name;
    out += ">\n";
}

// A document's bytes, read into one buffer that is parsed in place.
struct Text {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// Everything from the stream's position to its end, read into a buffer of the size the stream
// gives (left uninitialised: the read fills it); a stream that yields more than that is read to
// its end all the same.
Text ReadText(Io::Stream& stream)
{
    const size_t size = stream.GetSize();
    const size_t position = stream.GetPosition();
    Text text;
    if (size > position) {
        text.bytes.reset(new char[size - position]);
        for (size_t count; text.size < size - position
                           && (count = stream.Read(text.bytes.get() + text.size,
                                                   size - position - text.size)) != 0;) {
            text.size += count;
        }
        if (text.size < size - position) {
            return text;
        }
    }
    const std::string rest = stream.ReadAll();
    if (!rest.empty()) {
        std::unique_ptr<char[]> all(new char[text.size + rest.size()]);
        std::copy_n(text.bytes.get(), text.size, all.get());
        std::copy(rest.begin(), rest.end(), all.get() + text.size);
        text.bytes = std::move(all);
        text.size += rest.size();
    }
    return text;
}

// 1-based lines of byte offsets in the text, from the offsets of its line ends, taken before the
// text is parsed in place (parsing rewrites references and attribute whitespace in the buffer).
// The ends are counted first so that the index is allocated once; those within the first 4 GiB
// are kept in 32 bits. Elements are asked for in document order, so the index is walked forward
// from the last answer; an earlier offset is searched for.
class LineIndex {
public:
    explicit LineIndex(const Text& text)
    {
        const char* const begin = text.bytes.get();
        const char* const end = begin + text.size;
        mEnds.reserve(size_t(std::count(begin, begin + std::min(text.size, Limit), '\n')));
        for (const char* at = begin;
             at != end && (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at))))
                              != nullptr;
             ++at) {
            const size_t offset = size_t(at - begin);
            if (offset < Limit) {
                mEnds.push_back(std::uint32_t(offset));
            } else {
                mWideEnds.push_back(offset);
            }
        }
    }

    int LineOf(ptrdiff_t offset)
    {
        const size_t to = size_t(std::max<ptrdiff_t>(offset, 0));
        if (to >= Limit) {
            return int(mEnds.size()
                       + size_t(std::lower_bound(mWideEnds.begin(), mWideEnds.end(), to)
                                - mWideEnds.begin()))
                   + 1;
        }
        if (mAt > 0 && mEnds[mAt - 1] >= to) {
            mAt = size_t(std::lower_bound(mEnds.begin(), mEnds.end(), std::uint32_t(to))
                         - mEnds.begin());
        }
        while (mAt < mEnds.size() && mEnds[mAt] < to) {
            ++mAt;
        }
        return int(mAt) + 1;
    }

private:
    static constexpr size_t Limit = size_t(1) << 32;
    std::vector<std::uint32_t> mEnds;
    std::vector<size_t> mWideEnds;
    size_t mAt = 0;
};

bool IsWhitespace(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
            return false;
        }
    }
    return true;
}

ChunkPtr ReadElement(const pugi::xml_node& element, LineIndex& lines,
                     const std::string& documentName, int depth)
{
    ChunkPtr chunk = Chunk::Create(XmlCodec::DecodeName(element.name()));
    chunk->SetLine(lines.LineOf(element.offset_debug()));
    if (depth > MaxDepth) {
        VL_THROW("Data: document '" + documentName + "', line " + std::to_string(chunk->GetLine())
                 + ": elements nested deeper than " + std::to_string(MaxDepth) + " levels");
    }
    // Kept in document order. XML forbids a key given twice, and a silent choice of one value
    // would hide a typing mistake. A few keys are compared directly; past that a set of the keys
    // finds repeats, so a huge attribute list stays linear.
    constexpr size_t DirectComparisons = 16;
    Chunk::AttributeMap& attributes = chunk->GetAttributes();
    std::unordered_set<std::string> keys;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        std::string key = XmlCodec::DecodeName(attribute.name());
        bool repeated = false;
        if (attributes.size() < DirectComparisons) {
            for (const auto& existing : attributes) {
                repeated = repeated || existing.first == key;
            }
        } else {
            if (keys.empty()) {
                for (const auto& existing : attributes) {
                    keys.insert(existing.first);
                }
            }
            repeated = !keys.insert(key).second;
        }
        if (repeated) {
            VL_THROW("Data: document '" + documentName + "', line " + std::to_string(chunk->GetLine())
                     + ": attribute '" + key + "' given twice");
        }
        attributes.emplace_back(std::move(key), attribute.value());
    }
    size_t elements = 0;
    for (const pugi::xml_node& node : element.children()) {
        elements += node.type() == pugi::node_element ? 1 : 0;
    }
    const bool hasElements = elements != 0;
    chunk->ReserveChildren(elements);
    std::string value;
    for (const pugi::xml_node& node : element.children()) {
        switch (node.type()) {
        case pugi::node_element:
            chunk->Add(ReadElement(node, lines, documentName, depth + 1));
            break;
        case pugi::node_cdata:
            value += node.value();
            break;
        case pugi::node_pcdata:
            if (!hasElements || !IsWhitespace(node.value())) {
                value += node.value();
            }
            break;
        default:
            break;
        }
    }
    chunk->SetValue(std::move(value));
    return chunk;
}

} // namespace

std::string XmlCodec::EncodeName(const std::string& name)
{
    if (name.empty()) {
        return EmptyName;
    }
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool plain = IsLetter(c) || c == '_' || (i > 0 && (IsDigit(c) || c == '.' || c == '-'));
        if (c == '_' && i + 1 < name.size() && name[i + 1] == 'x') {
            plain = false;
        }
        if (i == 0 && StartsWithXml(name)) {
            plain = false;
        }
        if (plain) {
            out += c;
        } else {
            AppendEscapedByte(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string XmlCodec::DecodeName(const std::string& name)
{
    if (name == EmptyName) {
        return std::string();
    }
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '_' && i + 4 < name.size() && name[i + 1] == 'x' && name[i + 4] == '_') {
            int high = HexValue(name[i + 2]);
            int low = HexValue(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 4;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

ChunkPtr XmlCodec::Decode(Io::Stream& stream, const std::string& name) const
{
    Text text = ReadText(stream);
    LineIndex lines(text);
    pugi::xml_document document;
    // No line-end normalisation: a value's carriage returns are written as references and must
    // come back as they were; whitespace-only text is kept because it may be a value.
    unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute
                       | pugi::parse_ws_pcdata | pugi::parse_declaration;
    // Parsed in place: the text is not needed afterwards, and a second copy of a large document
    // would cost as much as the parse.
    pugi::xml_parse_result result =
        document.load_buffer_inplace(text.bytes.get(), text.size, options, pugi::encoding_utf8);
    if (result.status == pugi::status_no_document_element) {
        VL_THROW("Data: document '" + name + "' has no root element");
    }
    if (!result) {
        VL_THROW("Data: malformed document '" + name + "', line "
                 + std::to_string(lines.LineOf(result.offset)) + ": " + result.description());
    }
    pugi::xml_node root = document.document_element();
    if (!root) {
        VL_THROW("Data: document '" + name + "' has no root element");
    }
    // A document has one root; a second would be dropped without a word.
    for (pugi::xml_node node = root.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            VL_THROW("Data: document '" + name + "', line "
                     + std::to_string(lines.LineOf(node.offset_debug()))
                     + ": a second root element '" + XmlCodec::DecodeName(node.name()) + "'");
        }
    }
    return ReadElement(root, lines, name, 0);
}

void XmlCodec::Encode(const Chunk& root, Io::Stream& stream) const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    AppendChunk(out, root, 0);
    stream.Write(out);
}

} // namespace Vl::Core::Data
