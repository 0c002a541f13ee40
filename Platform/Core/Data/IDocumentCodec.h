#pragma once
// A document codec turns a byte stream into a chunk tree and back.

#include "Core/Data/Chunk.h"

#include <string>

namespace Vl::Core::Io {
class Stream;
}

namespace Vl::Core::Data {

class IDocumentCodec {
public:
    virtual ~IDocumentCodec() = default;

    // Decodes the whole stream into its root chunk. name is the document's name for messages.
    // Throws Vl::Core::Debug::Exception naming the document and the line on malformed input.
    virtual ChunkPtr Decode(Io::Stream& stream, const std::string& name) const = 0;
    // Encodes the tree under root into the stream. Throws when the tree cannot be encoded.
    virtual void Encode(const Chunk& root, Io::Stream& stream) const = 0;
};

// What the codec manager tells about one codec: the number of file extensions it serves, those
// extensions (without dot, compared exactly) and the codec.
struct DocumentCodecInterface {
    int count;
    const char* const* extensions;
    const IDocumentCodec* codec;
};

} // namespace Vl::Core::Data
