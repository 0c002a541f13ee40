#include "Orrel/Art/XvfImporter.h"

#include "Orrel/Art/AssetIo.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Report.h"
#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"

#include <boost/make_shared.hpp>
#include <exception>
#include <string>

namespace Vl::Orrel::Art {

XvfImporter::XvfImporterType XvfImporter::sXvfImporterType;

namespace {
constexpr int ReadAccess = 1;
}

XvfImporter::XvfImporter() : mExtensions(CollectDocumentExtensions()) {}

const Vl::Core::Reflection::IType& XvfImporter::GetType() const
{
    return sXvfImporterType;
}

VariableSetList XvfImporter::Import(const std::string& fileName)
{
    Vl::Core::Io::FileStream stream(fileName, ReadAccess);
    return Import(stream, fileName);
}

VariableSetList XvfImporter::Import(Vl::Core::Io::Stream& stream, const std::string& extension)
{
    Vl::Core::Data::Document document;
    document.LoadDocument(stream, extension);
    Vl::Core::Data::ChunkPtr root = document.GetRoot();
    if (!root || root->GetName() != "Asset") {
        VL_THROW_AT("Orrel\\Art\\Importers\\Xvf", 96,
                    "Unable to load art asset, because the input file is of wrong format.");
    }
    VariableSetList sets;
    for (const Vl::Core::Data::ChunkPtr& child : root->GetChildrenList("VariableSet")) {
        auto set = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
        Vl::Core::Data::ChunkPtr chunk = child;
        try {
            set->Serialize(chunk, false);
        } catch (const Vl::Core::Debug::Exception&) {
            throw;
        } catch (const std::exception& e) {
            // Value conversions answer a text they cannot read (a "Dynamic" of "maybe", a "Size"
            // of "many") with a library exception: a corrupt document is reported as such.
            VL_THROW("Unable to load art asset: variable set " + std::to_string(sets.size()) +
                     " holds a value that cannot be read (" + e.what() + ").");
        }
        sets.push_back(set);
    }
    return sets;
}

} // namespace Vl::Orrel::Art
