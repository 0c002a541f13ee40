#pragma once
// The document codecs of the library, chosen by file extension. The XML codec is registered at load
// and serves "xml" and "xvf".

#include "Core/Data/IDocumentCodec.h"

#include <string>
#include <vector>

namespace Vl::Core::Data {

class DocumentCodecManager {
public:
    // The process-wide manager.
    static DocumentCodecManager manager;

    DocumentCodecManager();

    int GetInterfaceCount() const { return int(mInterfaces.size()); }
    // The codec record at index 0..count-1; throws Vl::Core::Debug::Exception outside that range.
    const DocumentCodecInterface& GetInterface(int index) const;
    // The codec for an extension (exact comparison; the first registered wins), or null.
    const IDocumentCodec* FindCodec(const std::string& extension) const;
    // Adds a codec; the record's extension array and the codec must outlive the manager's use.
    void Register(const DocumentCodecInterface& codec);

private:
    std::vector<DocumentCodecInterface> mInterfaces;
};

} // namespace Vl::Core::Data
