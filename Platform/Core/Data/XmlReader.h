#pragma once
// Reads an XML document's text into a chunk tree in one pass over the text: each element becomes a
// chunk as its tags are met, with its line, its attributes in document order and its text. It is
// the reading half of the XML codec (XmlCodec.h describes the mapping); the text is not changed,
// except that a document declared in ISO-8859-1 or windows-1252 is read as UTF-8, the engine's
// own encoding (a document in any other encoding is read as it stands).
// Supported: the declaration and processing instructions, comments, a document type declaration
// (skipped), CDATA sections, the five named entities and character references. Unknown entities
// are kept as written; text outside the root element is ignored.
// Refused, with the document's name and the line: malformed markup, a tag left open, end tags
// that do not match, an attribute given twice, a second root element, elements nested deeper than
// MaxDepth, a NUL byte (also one escaped in a name, "_x00_") and a character reference to no
// character.

#include "Core/Data/Chunk.h"

#include <string>

namespace Vl::Core::Data {

class XmlReader {
public:
    // Elements nested deeper than this (the root is at depth 0) are refused, so that no later
    // walk of the tree can exhaust the stack.
    static constexpr int MaxDepth = 1000;

    // The root chunk of the text [begin, end) of the document called name; throws
    // Vl::Core::Debug::Exception for a malformed document.
    static ChunkPtr Read(const char* begin, const char* end, const std::string& name);
};

} // namespace Vl::Core::Data
