#include "Orrel/Art/XvfImporter.h"

#include "Orrel/Art/AssetIo.h"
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

// Positions, normals, texture coordinates and every other per-vertex vector must be finite: an
// infinity or NaN spreads through mesh preparation (edge and tangent building) into the
// vertex buffers. The 3DS importer refuses such points the same way.
void CheckVertexData(const VariableSetList& sets)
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
                VL_THROW("Unable to load art asset: variable set " + std::to_string(s) +
                         ", variable \"" + variable->GetDescription().Name + "\" element " +
                         std::to_string(bad) + " is not finite.");
            }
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
    CheckVertexData(sets);
    return sets;
}

} // namespace Vl::Orrel::Art
