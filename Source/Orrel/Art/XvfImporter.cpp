#include "Orrel/Art/XvfImporter.h"

#include "Orrel/Art/AssetIo.h"
#include "Orrel/Art/MeshRecords.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Report.h"
#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"

#include <boost/make_shared.hpp>
#include <cmath>
#include <exception>
#include <string>

namespace Vl::Orrel::Art {

XvfImporter::XvfImporterType XvfImporter::sXvfImporterType;

namespace {
constexpr int ReadAccess = 1;

bool Finite(const Vl::Core::Math::Vector2<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(const Vl::Core::Math::Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Vl::Core::Math::Vector4<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Index of the first element of a vector variable that is not finite, or -1 (also for
// variables of other element types).
template <class T>
int FirstNonFinite(Vl::Orrel::Shader::IVariable& variable, bool& typed)
{
    auto* vectors = dynamic_cast<Vl::Orrel::Shader::Variable<T>*>(&variable);
    if (vectors == nullptr) {
        return -1;
    }
    typed = true;
    for (int i = 0; i < vectors->GetSize(); ++i) {
        if (!Finite(vectors->GetElements()[i])) {
            return i;
        }
    }
    return -1;
}

// The line of element `index` of the variable named `name` in a set's chunk (0 when not found).
int ElementLine(const Vl::Core::Data::Chunk& setChunk, const std::string& name, int index)
{
    for (const Vl::Core::Data::ChunkPtr& variable : setChunk.GetChildren()) {
        if (variable->GetAttribute("Name") == name) {
            const Vl::Core::Data::ChunkList elements = variable->GetChildren("Element");
            return index >= 0 && std::size_t(index) < elements.size()
                       ? elements[std::size_t(index)]->GetLine()
                       : variable->GetLine();
        }
    }
    return 0;
}

// Positions must lie within MaxPositionCoordinate, as the 3DS importer and the builder require.
void CheckPositions(Vl::Orrel::Shader::IVariable& variable, const Vl::Core::Data::Chunk& setChunk,
                    std::size_t set, int& line)
{
    auto* positions =
        dynamic_cast<Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector3<float>>*>(&variable);
    if (positions == nullptr || variable.GetDescription().Name != "VertexPosition") {
        return;
    }
    for (int i = 0; i < positions->GetSize(); ++i) {
        const std::string fault = CheckPosition(positions->GetElements()[i]);
        if (!fault.empty()) {
            line = ElementLine(setChunk, "VertexPosition", i);
            VL_THROW("Unable to load art asset: variable set " + std::to_string(set) +
                     ", variable \"VertexPosition\" element " + std::to_string(i) + " " + fault +
                     ".");
        }
    }
}

// Positions, normals, texture coordinates and every other per-vertex vector must be finite: an
// infinity or NaN spreads through mesh preparation (edge and tangent building) into the
// vertex buffers. The 3DS importer refuses such points the same way. `line` becomes the line of
// a refused element.
void CheckVertexData(const VariableSetList& sets, const Vl::Core::Data::ChunkList& chunks,
                     int& line)
{
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (const auto& variable : sets[s]->GetVariables()) {
            if (!variable ||
                variable->GetDescription().Frequency != Vl::Orrel::Shader::Frequency::Vertex) {
                continue;
            }
            bool typed = false;
            int bad = FirstNonFinite<Vl::Core::Math::Vector3<float>>(*variable, typed);
            if (!typed) {
                bad = FirstNonFinite<Vl::Core::Math::Vector2<float>>(*variable, typed);
            }
            if (!typed) {
                bad = FirstNonFinite<Vl::Core::Math::Vector4<float>>(*variable, typed);
            }
            if (bad >= 0) {
                line = ElementLine(*chunks[s], variable->GetDescription().Name, bad);
                VL_THROW("Unable to load art asset: variable set " + std::to_string(s) +
                         ", variable \"" + variable->GetDescription().Name + "\" element " +
                         std::to_string(bad) + " is not finite.");
            }
            CheckPositions(*variable, *chunks[s], s, line);
        }
    }
}

} // namespace

XvfImporter::XvfImporter() : mExtensions(CollectDocumentExtensions()) {}

const Vl::Core::Reflection::IType& XvfImporter::GetType() const
{
    return sXvfImporterType;
}

VariableSetList XvfImporter::Import(const std::string& fileName)
{
    Vl::Core::Io::FileStream stream(fileName, ReadAccess);
    return Read(stream, fileName, &fileName);
}

VariableSetList XvfImporter::Import(Vl::Core::Io::Stream& stream, const std::string& extension)
{
    return Read(stream, extension, nullptr);
}

VariableSetList XvfImporter::Read(Vl::Core::Io::Stream& stream, const std::string& name,
                                  const std::string* document)
{
    Vl::Core::Data::Document reader;
    reader.LoadDocument(stream, name);
    Vl::Core::Data::ChunkPtr root = reader.GetRoot();
    if (!root || root->GetName() != "Asset") {
        VL_THROW_AT("Orrel\\Art\\Importers\\Xvf", 96,
                    "Unable to load art asset, because the input file is of wrong format.");
    }
    VariableSetList sets;
    const Vl::Core::Data::ChunkList chunks = root->GetChildrenList("VariableSet");
    int line = 0; // of the set being read, or of a refused element
    try {
        for (const Vl::Core::Data::ChunkPtr& child : chunks) {
            line = child->GetLine();
            auto set = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
            Vl::Core::Data::ChunkPtr chunk = child;
            try {
                set->Serialize(chunk, false);
            } catch (const Vl::Core::Debug::Exception&) {
                throw;
            } catch (const std::exception& e) {
                // Value conversions answer a text they cannot read (a "Dynamic" of "maybe", a
                // "Size" of "many") with a library exception: a corrupt document is reported as
                // such.
                VL_THROW("Unable to load art asset: variable set " + std::to_string(sets.size()) +
                         " holds a value that cannot be read (" + e.what() + ").");
            }
            sets.push_back(set);
        }
        CheckVertexData(sets, chunks, line);
    } catch (const Vl::Core::Debug::Exception& e) {
        if (document == nullptr) {
            throw;
        }
        // The file and the line join the message; the place it was raised at stays.
        std::string where = " [asset document '" + *document + "'";
        if (line > 0) {
            where += ", line " + std::to_string(line);
        }
        throw Vl::Core::Debug::Exception(e.GetMessage() + where + "]", e.GetFunction(),
                                         e.GetFile(), e.GetLine());
    }
    return sets;
}

} // namespace Vl::Orrel::Art
