#include "Core/Data/Document.h"

#include "Core/Data/DocumentCodecManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"
#include "Core/Io/Files.h"
#include "Core/Io/MemoryStream.h"

namespace Vl::Core::Data {

namespace {

const IDocumentCodec& CodecFor(const std::string& name)
{
    std::string extension = Io::GetFilenameExt(name);
    if (extension.empty()) {
        extension = name;
    }
    const IDocumentCodec* codec = DocumentCodecManager::manager.FindCodec(extension);
    if (!codec) {
        VL_THROW("Data: no document codec for extension '" + extension + "' of document '" + name
                 + "'");
    }
    return *codec;
}

} // namespace

Document::Document() : mRoot(Chunk::Create())
{
}

void Document::SaveDocument(const std::string& fileName) const
{
    // Encoded in full before the file is touched: a tree the codec refuses leaves the old file
    // as it was, and so does a write that fails halfway.
    const IDocumentCodec& codec = CodecFor(fileName);
    Io::MemoryStream encoded;
    codec.Encode(*mRoot, encoded);
    Io::ReplaceFile(fileName, encoded.GetBytes());
}

void Document::SaveDocument(Io::Stream& stream, const std::string& name) const
{
    CodecFor(name).Encode(*mRoot, stream);
}

void Document::LoadDocument(const std::string& fileName)
{
    const IDocumentCodec& codec = CodecFor(fileName);
    Io::FileStream stream(fileName, Io::FileStream::ReadAccess);
    mRoot = codec.Decode(stream, fileName);
}

void Document::LoadDocument(Io::Stream& stream, const std::string& name)
{
    mRoot = CodecFor(name).Decode(stream, name);
}

} // namespace Vl::Core::Data
