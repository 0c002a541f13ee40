#pragma once
// The XML document codec. One element per chunk, chunk attributes as XML attributes, the chunk value
// as element text. Any chunk tree round-trips exactly:
// - Names (of chunks and attribute keys) that are not plain XML names are escaped byte by byte as
//   "_xHH_" (two upper-case hex digits); a '_' that is followed by 'x' is escaped too, and the empty
//   name is written "_x_". Plain names ([A-Za-z_][A-Za-z0-9_.-]*, not starting with "xml" in any
//   letter case) are written as they are.
// - The value of a chunk without children is the element's text, with '&', '<', '>' and control
//   characters as references. The value of a chunk with children is written as CDATA sections
//   before the first child, so that the indentation between children stays formatting.
// - On reading, whitespace-only text in an element that has child elements is formatting.
// Reading is one pass over the text (XmlReader.h), linear in its size; the chunks of one document
// share memory blocks (ChunkArena.h).
// A value holding a NUL byte cannot be written in XML and makes Encode throw.

#include "Core/Data/IDocumentCodec.h"

#include <string>

namespace Vl::Core::Data {

class XmlCodec : public IDocumentCodec {
public:
    ChunkPtr Decode(Io::Stream& stream, const std::string& name) const override;
    void Encode(const Chunk& root, Io::Stream& stream) const override;

    // The name escaping described above, exposed for tests and tools.
    static std::string EncodeName(const std::string& name);
    static std::string DecodeName(const std::string& name);
};

} // namespace Vl::Core::Data
