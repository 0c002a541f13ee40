#pragma once
// Importing and exporting art assets, and the file extensions that can be imported and exported.

#include "Orrel/Art/IImporter.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Core::Io {
class Stream;
}

namespace Vl::Orrel::Art {

// Imports the file with the first registered importer (registry order) that lists its extension
// (compared exactly: "3DS" is not "3ds"). Throws Vl::Core::Debug::Exception when no importer
// lists the extension or the importer cannot read files; the importer's own exceptions pass on.
VariableSetList ImportAsset(const std::string& fileName);
// The same from a stream, the importer chosen by the extension given (no dot).
VariableSetList ImportAsset(Vl::Core::Io::Stream& stream, const std::string& extension);
// Writes the sets as a document with the root "Asset" holding one "VariableSet" child per set,
// in the codec of the file's extension. Failures of the save are the document's.
void ExportAsset(VariableSetList& sets, const std::string& fileName);

// Every extension of every importer (importers in registry order, duplicates kept).
// Both list functions answer the same process-wide list, rebuilt by every call of either:
// copy the first result before asking for the second.
const std::vector<std::string>& GetSupportedImportExtensions();
// Every extension of every document codec, in codec order.
const std::vector<std::string>& GetSupportedExportExtensions();

// Every extension of every document codec, in codec order (a fresh list).
std::vector<std::string> CollectDocumentExtensions();
// A new instance of the first importer that lists the extension, or null.
boost::intrusive_ptr<IImporter> FindImporter(const std::string& extension);

} // namespace Vl::Orrel::Art
