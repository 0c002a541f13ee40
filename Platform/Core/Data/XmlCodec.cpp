/*
 * Writes a chunk tree as indented XML and reads it back through XmlReader. Encode builds the whole
 * document in one string, recursing chunk by chunk. Names go through EncodeName, while attribute
 * and leaf values become references; the value of a chunk with children becomes CDATA. Decode
 * reads the stream's remaining bytes into one buffer for XmlReader::Read. DecodeName undoes
 * EncodeName's escapes.
 */
#include "Core/Data/XmlCodec.h"

#include "Core/Data/XmlReader.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/Stream.h"

#include <algorithm>
#include <memory>

namespace Vl::Core::Data {

namespace {

const char* const HexDigits = "0123456789ABCDEF";
// No non-empty name encodes to this text, because a '_' before an 'x' is itself escaped.
const char* const EmptyName = "_x_";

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

// Used only at index 0, where it escapes the first byte: "xmlData" becomes "_x78_mlData", which no
// longer starts with xml.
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
            // Text keeps its line ends and tabs, but in attributes they must be references, since
            // the reader turns raw tab, CR and LF into spaces. A CR is escaped in both, as
            // "&#13;".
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
    // Each "]]>" is cut after "]]", which ends a section, and the '>' opens the next one, so
    // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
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
        // The name as a document writes it: a raw NUL would cut the message short.
        VL_THROW("Data: chunk '" + XmlCodec::EncodeName(chunk.GetName())
                 + "' holds a NUL character, which XML cannot carry");
    }
}

void AppendIndent(std::string& out, int depth)
{
    out.append(size_t(depth) * 2, ' ');
}

void AppendChunk(std::string& out, const Chunk& chunk, int depth)
{
    // What the reader would refuse is not written: the document could not be loaded back. The
    // check also bounds the recursion.
    if (depth > XmlReader::MaxDepth) {
        VL_THROW("Data: chunk '" + XmlCodec::EncodeName(chunk.GetName())
                 + "' is nested deeper than " + std::to_string(XmlReader::MaxDepth)
                 + " levels, which no document can be read back with");
    }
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
        // The value is written right after the start tag. The whitespace that follows is blank
        // text, which the reader drops once a child element appears, so only the CDATA remains as
        // the value.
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

// A document's bytes, read into one buffer.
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
        // Sized from size minus position: a size of 1000 at position 200 reads up to 800 bytes,
        // with Read repeated until it fills them or returns 0.
        text.bytes.reset(new char[size - position]);
        for (size_t count; text.size < size - position
                           && (count = stream.Read(text.bytes.get() + text.size,
                                                   size - position - text.size)) != 0;) {
            text.size += count;
        }
        // A stream that ended short is returned as it is; only a full buffer is asked for more.
        if (text.size < size - position) {
            return text;
        }
    }
    const std::string rest = stream.ReadAll();
    if (!rest.empty()) {
        // Joined into one buffer, since XmlReader::Read takes one contiguous range.
        std::unique_ptr<char[]> all(new char[text.size + rest.size()]);
        std::copy_n(text.bytes.get(), text.size, all.get());
        std::copy(rest.begin(), rest.end(), all.get() + text.size);
        text.bytes = std::move(all);
        text.size += rest.size();
    }
    return text;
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
        // Digits, '.' and '-' are plain only after the first byte, so "9a" becomes "_x39_a".
        // Non-ASCII bytes are escaped one at a time.
        bool plain = IsLetter(c) || c == '_' || (i > 0 && (IsDigit(c) || c == '.' || c == '-'));
        // "_x41_" encodes to "_x5F_x41_", so decoding cannot read a plain name as an escape.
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
        // The check i + 4 < size keeps the closing '_' inside the name. A run without two hex
        // digits, such as "_xZZ_", is copied as it stands.
        if (name[i] == '_' && i + 4 < name.size() && name[i + 1] == 'x' && name[i + 4] == '_') {
            int high = HexValue(name[i + 2]);
            int low = HexValue(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                // Skips four more bytes, and the loop's ++i passes the fifth: "_x2D_" yields byte
                // 2*16+13 = 45.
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
    const Text text = ReadText(stream);
    return XmlReader::Read(text.bytes.get(), text.bytes.get() + text.size, name);
}

void XmlCodec::Encode(const Chunk& root, Io::Stream& stream) const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    AppendChunk(out, root, 0);
    // The stream is written only after the whole tree is built, so a throw from AppendChunk leaves
    // the stream untouched.
    stream.Write(out);
}

} // namespace Vl::Core::Data
