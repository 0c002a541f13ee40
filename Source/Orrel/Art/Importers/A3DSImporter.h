#pragma once
// Reads 3DS scene files with lib3ds and feeds their meshes, faces, texture coordinates and
// materials through the art builder: one prepared set per material. Files only, not streams.

#include "Orrel/Art/IImporter.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

struct Lib3dsFile;
struct Lib3dsMesh;
struct Lib3dsMaterial;

namespace Vl::Orrel::Art::Importers {

class A3DSImporter : public Vl::Core::Reflection::Object, public IImporter {
    VL_TYPE_DECLARATION(A3DSImporter)
public:
    A3DSImporter();

    const Vl::Core::Reflection::IType& GetType() const override;

    bool CanReadFile() override { return true; }
    bool CanReadStream() override { return false; }
    const std::vector<std::string>& GetExtensions() override { return mExtensions; }
    // Reads the file. A file lib3ds cannot read, a malformed chunk structure, a face naming a
    // point or texture coordinate the mesh lacks, or a point that is not finite throws
    // Vl::Core::Debug::Exception "Unable to read 3DS file: " followed by the file name (and the
    // fault), before anything reaches the builder. Positions (x, y, z) become (x, z, y) and each
    // face's points are given in reverse order; meshes named "$$$DUMMY" are skipped. Uses the
    // process-wide art builder.
    VariableSetList Import(const std::string& fileName) override;
    // Streams are not read: an empty list.
    VariableSetList Import(Vl::Core::Io::Stream& stream, const std::string& extension) override;

private:
    void ConvertMesh(Lib3dsMesh& mesh, Lib3dsFile& file);
    void ConvertMaterial(Lib3dsMaterial& material);

    std::vector<std::string> mExtensions;
};

class A3DSImporter::A3DSImporterType
    : public Vl::Core::Reflection::ClassType<A3DSImporter> {
public:
    A3DSImporterType() { AddInterface<IImporter>(); }
};

} // namespace Vl::Orrel::Art::Importers
