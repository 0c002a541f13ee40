#pragma once
// A document: a root chunk saved to and loaded from files and streams by the codec of its extension.

#include "Core/Data/Chunk.h"

#include <string>

namespace Vl::Core::Io {
class Stream;
}

namespace Vl::Core::Data {

class Document {
public:
    Document();

    void SetRoot(const ChunkPtr& root) { mRoot = root; }
    // The root chunk; an empty chunk for a new document.
    ChunkPtr GetRoot() const { return mRoot; }

    // Writes the tree to the file with the codec of the file's extension, replacing the file only
    // once the whole tree is encoded and written beside it. Throws Vl::Core::Debug::Exception when
    // no codec serves the extension, the codec refuses the tree or the file cannot be written;
    // the file is then left as it was.
    void SaveDocument(const std::string& fileName) const;
    // Writes the tree to a stream with the codec of name's extension (name itself when it has none).
    void SaveDocument(Io::Stream& stream, const std::string& name) const;
    // Reads the file with the codec of its extension; the root is replaced only on success.
    void LoadDocument(const std::string& fileName);
    // Reads a stream with the codec of name's extension; a name without a dot is itself the
    // extension ("xml"). Throws naming the document and line on malformed input.
    void LoadDocument(Io::Stream& stream, const std::string& name);

private:
    ChunkPtr mRoot;
};

} // namespace Vl::Core::Data
