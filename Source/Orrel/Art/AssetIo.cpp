/*
 * Finds importers by file extension among reflected types implementing IImporter, imports files or
 * streams into variable sets, and writes sets back as a document. Each lookup creates a new object
 * for every registered importer type and asks for its extensions, and the first exact match wins.
 * Export checks every vertex position, then serializes all sets under one "Asset" root chunk and
 * saves it through the document codecs. Both extension getters return the same static vector, so
 * each call overwrites what an earlier call returned.
 */
#include "Orrel/Art/AssetIo.h"

#include "Orrel/Art/MeshRecords.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Report.h"
#include "Core/Data/Chunk.h"
#include "Core/Data/Document.h"
#include "Core/Data/DocumentCodecManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/TypesImplementing.h"

namespace Vl::Orrel::Art {

namespace {

// The list both extension functions answer.
std::vector<std::string>& SharedExtensions()
{
    static std::vector<std::string> extensions;
    return extensions;
}

boost::intrusive_ptr<IImporter> CreateImporter(const Vl::Core::Reflection::IType& type)
{
    // The object is created by the type's registered name, and a result that does not offer
    // IImporter is skipped by both callers.
    return Vl::Core::Reflection::QueryInterfaceOf<IImporter>(
        Vl::Core::Reflection::CreateObject(type.GetName()));
}

} // namespace

std::vector<std::string> CollectDocumentExtensions()
{
    const Vl::Core::Data::DocumentCodecManager& manager =
        Vl::Core::Data::DocumentCodecManager::manager;
    std::vector<std::string> extensions;
    // Each codec adds its count extensions in registry order, and duplicates across codecs are
    // kept.
    for (int i = 0; i < manager.GetInterfaceCount(); ++i) {
        const Vl::Core::Data::DocumentCodecInterface& codec = manager.GetInterface(i);
        for (int e = 0; e < codec.count; ++e) {
            extensions.emplace_back(codec.extensions[e]);
        }
    }
    return extensions;
}

boost::intrusive_ptr<IImporter> FindImporter(const std::string& extension)
{
    for (const Vl::Core::Reflection::IType* type :
         Vl::Core::Reflection::GetTypesImplementing<IImporter>()) {
        boost::intrusive_ptr<IImporter> importer = CreateImporter(*type);
        if (!importer) {
            continue;
        }
        // Comparison is exact string equality, so an extension differing only in case does not
        // match.
        for (const std::string& text : importer->GetExtensions()) {
            if (text == extension) {
                return importer;
            }
        }
    }
    return nullptr;
}

namespace {

constexpr const char* AssetSource = "Orrel\\Art\\Asset";

} // namespace

VariableSetList ImportAsset(const std::string& fileName)
{
    boost::intrusive_ptr<IImporter> importer =
        FindImporter(Vl::Core::Io::GetFilenameExt(fileName));
    // The extension is taken from the file name, so a file without an extension or with an unknown
    // one throws before anything is opened.
    if (!importer) {
        VL_THROW_AT(AssetSource, 189, "Unable to import art asset from file:  " + fileName);
    }
    // An importer that reads only streams is refused for a file path.
    if (!importer->CanReadFile()) {
        VL_THROW_AT(AssetSource, 182,
                    "Unable to import art asset from file, importer can't read from file: " +
                        fileName);
    }
    return importer->Import(fileName);
}

VariableSetList ImportAsset(Vl::Core::Io::Stream& stream, const std::string& extension)
{
    boost::intrusive_ptr<IImporter> importer = FindImporter(extension);
    if (!importer) {
        VL_THROW_AT(AssetSource, 156,
                    "Unable to import art asset from stream, extension was: " + extension);
    }
    // Likewise, an importer that reads only files is refused for a stream.
    if (!importer->CanReadStream()) {
        VL_THROW_AT(AssetSource, 149,
                    "Unable to import art asset from stream, importer can't read from stream. " +
                        extension);
    }
    return importer->Import(stream, extension);
}

void ExportAsset(VariableSetList& sets, const std::string& fileName)
{
    // What the asset reader refuses is not written: a saved asset must load again.
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // Sets without a "VertexPosition" variable of Vector3<float> elements skip the check.
        auto* positions = dynamic_cast<Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector3<float>>*>(
            sets[s]->GetVariable("VertexPosition").get());
        for (int i = 0; positions != nullptr && i < positions->GetSize(); ++i) {
            // An empty text means the position is acceptable, and any other text is a description
            // placed in the message. The first faulty element aborts the export before any file is
            // written.
            const std::string fault = CheckPosition(positions->GetElements()[i]);
            if (!fault.empty()) {
                VL_THROW("Unable to export art asset to '" + fileName + "': variable set " +
                         std::to_string(s) + ", variable \"VertexPosition\" element " +
                         std::to_string(i) + " " + fault + ".");
            }
        }
    }
    Vl::Core::Data::ChunkPtr root = Vl::Core::Data::Chunk::Create();
    root->SetName("Asset");
    for (const boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set : sets) {
        // Each set serializes into the one root, in list order.
        set->Serialize(root, true);
    }
    Vl::Core::Data::Document document;
    document.SetRoot(root);
    document.SaveDocument(fileName);
}

const std::vector<std::string>& GetSupportedImportExtensions()
{
    std::vector<std::string>& extensions = SharedExtensions();
    // The list is rebuilt on every call, so importers registered since the last call are included.
    extensions.clear();
    for (const Vl::Core::Reflection::IType* type :
         Vl::Core::Reflection::GetTypesImplementing<IImporter>()) {
        boost::intrusive_ptr<IImporter> importer = CreateImporter(*type);
        if (importer) {
            const std::vector<std::string>& own = importer->GetExtensions();
            extensions.insert(extensions.end(), own.begin(), own.end());
        }
    }
    return extensions;
}

const std::vector<std::string>& GetSupportedExportExtensions()
{
    std::vector<std::string>& extensions = SharedExtensions();
    // Export extensions are the document codecs' extensions, because export always writes through
    // a document.
    extensions = CollectDocumentExtensions();
    return extensions;
}

} // namespace Vl::Orrel::Art
