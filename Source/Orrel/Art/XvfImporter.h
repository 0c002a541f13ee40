#pragma once
// Reads art assets saved as core-library documents (what ExportAsset writes): a root "Asset"
// whose "VariableSet" children each hold one prepared set. Claims every document extension.

#include "Orrel/Art/IImporter.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

namespace Vl::Orrel::Art {

class XvfImporter : public Vl::Core::Reflection::Object, public IImporter {
    VL_TYPE_DECLARATION(XvfImporter)
public:
    // Collects the extensions of every document codec, in codec order.
    XvfImporter();

    const Vl::Core::Reflection::IType& GetType() const override;

    bool CanReadFile() override { return true; }
    bool CanReadStream() override { return true; }
    const std::vector<std::string>& GetExtensions() override { return mExtensions; }
    // Opens the file for reading and imports it with the whole file name as the document name.
    // Failures past the document's own reading add "[asset document '<file>', line N]" to their
    // message: the line of the offending element, or else of its set.
    VariableSetList Import(const std::string& fileName) override;
    // Decodes the document (its failures pass on unchanged); a root not named "Asset" throws.
    // Children with other names than "VariableSet" are passed over. A set holding a value its
    // variable cannot read throws Vl::Core::Debug::Exception "Unable to load art asset: ...".
    VariableSetList Import(Vl::Core::Io::Stream& stream, const std::string& extension) override;

private:
    // Both imports; `document` names the file read, or is null for a stream.
    VariableSetList Read(Vl::Core::Io::Stream& stream, const std::string& name,
                         const std::string* document);

    std::vector<std::string> mExtensions;
};

class XvfImporter::XvfImporterType : public Vl::Core::Reflection::ClassType<XvfImporter> {
public:
    XvfImporterType() { AddInterface<IImporter>(); }
};

} // namespace Vl::Orrel::Art
