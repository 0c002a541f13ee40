/*
 * Holds the codec records that the process-wide manager searches by extension. The constructor
 * registers the XML codec first, so it wins any later registration of "xml" or "xvf". Its record
 * points into this file's static arrays, which are defined before the manager and so outlive it.
 */
#include "Core/Data/DocumentCodecManager.h"

#include "Core/Data/XmlCodec.h"
#include "Core/Debug/Exception.h"

namespace Vl::Core::Data {

namespace {

const XmlCodec xmlCodec;
const char* const xmlExtensions[] = {"xml", "xvf"};

} // namespace

DocumentCodecManager DocumentCodecManager::manager;

DocumentCodecManager::DocumentCodecManager()
{
    // The count is taken from the array itself, so adding an extension to xmlExtensions needs no
    // other change.
    Register({int(std::size(xmlExtensions)), xmlExtensions, &xmlCodec});
}

const DocumentCodecInterface& DocumentCodecManager::GetInterface(int index) const
{
    if (index < 0 || index >= GetInterfaceCount()) {
        VL_THROW("Data: document codec index " + std::to_string(index) + " out of range 0.."
                 + std::to_string(GetInterfaceCount() - 1));
    }
    return mInterfaces[size_t(index)];
}

const IDocumentCodec* DocumentCodecManager::FindCodec(const std::string& extension) const
{
    // Records are searched in registration order, and the comparison is case-sensitive, so "XML"
    // finds nothing.
    for (const DocumentCodecInterface& record : mInterfaces) {
        for (int i = 0; i < record.count; ++i) {
            if (extension == record.extensions[i]) {
                return record.codec;
            }
        }
    }
    return nullptr;
}

void DocumentCodecManager::Register(const DocumentCodecInterface& codec)
{
    mInterfaces.push_back(codec);
}

} // namespace Vl::Core::Data
