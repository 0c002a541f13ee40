/*
 * Reads a 3DS file in stages and feeds it to the art builder. First the raw bytes are checked by
 * the chunk checker, then lib3ds loads the file by name and evaluates it at frame 0. Then the
 * loaded meshes are checked, so a fault throws before any builder call. Each mesh's faces then
 * become builder primitives, with a material switch whenever a face's material differs from the
 * previous face's.
 */
#include "Orrel/Art/Importers/A3DSImporter.h"

#include "Orrel/Art/Builder.h"
#include "Orrel/Art/Importers/ChunkCheck.h"
#include "Orrel/Art/MeshRecords.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/vector.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace Vl::Orrel::Art::Importers {

// The static type object; its constructor adds IImporter to the interface list, which is how the
// importer lookup finds this class.
A3DSImporter::A3DSImporterType A3DSImporter::sA3DSImporterType;

namespace {

// Stands for "no material selected in this mesh yet".
const char* const NoMaterialYet = "DummyMaterial0000001";
const char* const DummyMeshName = "$$$DUMMY";

struct FileDeleter {
    // Frees the lib3ds file when the pointer is reset or leaves scope, including on the throws
    // after loading.
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
using FilePtr = std::unique_ptr<Lib3dsFile, FileDeleter>;

// The file's bytes; ok false when it cannot be read (a missing file, a folder, one without read
// permission).
std::string ReadBytes(const std::string& fileName, bool& ok)
{
    try {
        Vl::Core::Io::FileStream stream(fileName, Vl::Core::Io::FileStream::ReadAccess);
        std::string bytes = stream.ReadAll();
        ok = true;
        return bytes;
    } catch (const Vl::Core::Debug::Exception&) {
        ok = false;
        return std::string();
    }
}

std::string MeshName(const Lib3dsMesh& mesh)
{
    // strnlen bounds the read to the buffer, so a name that fills it with no terminator is still
    // read within bounds.
    return std::string(mesh.name, strnlen(mesh.name, sizeof(mesh.name)));
}

// Empty when every face of every mesh names points (and texture coordinates) the mesh has and
// every point and texture coordinate is finite (and every point within MaxPositionCoordinate);
// otherwise the first fault. An infinity or NaN would spread through mesh preparation (tangents,
// edges) into the vertex buffers.
std::string CheckMeshes(const Lib3dsFile& file)
{
    for (const Lib3dsMesh* mesh = file.meshes; mesh != nullptr; mesh = mesh->next) {
        const std::string name = MeshName(*mesh);
        if (mesh->points > 0 && mesh->pointL == nullptr) {
            return "mesh '" + name + "' has no point list";
        }
        if (mesh->faces > 0 && mesh->faceL == nullptr) {
            return "mesh '" + name + "' has no face list";
        }
        for (Lib3dsDword p = 0; p < mesh->points; ++p) {
            const Lib3dsFloat* pos = mesh->pointL[p].pos;
            const std::string fault = CheckPosition({pos[0], pos[1], pos[2]});
            if (!fault.empty()) {
                return "mesh '" + name + "' point " + std::to_string(p) + " " + fault;
            }
        }
        const bool textured = mesh->texels > 0 && mesh->texelL != nullptr;
        for (Lib3dsDword t = 0; textured && t < mesh->texels; ++t) {
            if (!std::isfinite(mesh->texelL[t][0]) || !std::isfinite(mesh->texelL[t][1])) {
                return "mesh '" + name + "' texture coordinate " + std::to_string(t) +
                       " is not finite";
            }
        }
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            for (int i = 0; i < 3; ++i) {
                const Lib3dsDword point = mesh->faceL[f].points[i];
                if (point >= mesh->points) {
                    return "mesh '" + name + "' face " + std::to_string(f) + " uses point " +
                           std::to_string(point) + ", the mesh has " +
                           std::to_string(mesh->points);
                }
                // ConvertMesh reads texelL by point index, so a textured mesh must have a texture
                // coordinate for each point a face uses. For example, 8 points, 4 texels and a
                // face using point 5 fail here.
                if (textured && point >= mesh->texels) {
                    return "mesh '" + name + "' face " + std::to_string(f) + " uses point " +
                           std::to_string(point) + ", the mesh has " +
                           std::to_string(mesh->texels) + " texture coordinates";
                }
            }
        }
    }
    return std::string();
}

} // namespace

A3DSImporter::A3DSImporter() : mExtensions{"3ds"} {}

const Vl::Core::Reflection::IType& A3DSImporter::GetType() const
{
    return sA3DSImporterType;
}

VariableSetList A3DSImporter::Import(const std::string& fileName)
{
    static constexpr const char* A3dsSource = "Orrel\\Art\\Importers\\3ds";
    const std::string failure = "Unable to read 3DS file: " + fileName;
    bool readable = false;
    const std::string bytes = ReadBytes(fileName, readable);
    if (!readable) {
        VL_THROW_AT(A3dsSource, 267, failure);
    }
    // The bytes are checked before lib3ds sees the file, because lib3ds trusts chunk lengths and
    // counts.
    const std::string structure = CheckChunks(bytes);
    if (!structure.empty()) {
        VL_THROW_AT(A3dsSource, 267, failure + ": " + structure);
    }
    // lib3ds reads the file again by name; the bytes read above serve only the check.
    FilePtr file(lib3ds_file_load(fileName.c_str()));
    if (!file) {
        VL_THROW_AT(A3dsSource, 267, failure);
    }
    lib3ds_file_eval(file.get(), 0);
    const std::string meshes = CheckMeshes(*file);
    if (!meshes.empty()) {
        VL_THROW_AT(A3dsSource, 267, failure + ": " + meshes);
    }

    BeginMesh("3dsMesh", Vl::Core::Math::Matrix4x4<float>(), 10000);
    for (Lib3dsMesh* mesh = file->meshes; mesh != nullptr; mesh = mesh->next) {
        ConvertMesh(*mesh, *file);
    }
    // Frees the lib3ds data before EndMesh, since every value has already been handed to the
    // builder.
    file.reset();
    // EndMesh takes a non-const reference, so an empty named function is needed.
    ProgressFunction progress;
    return EndMesh(progress);
}

VariableSetList A3DSImporter::Import(Vl::Core::Io::Stream&, const std::string&)
{
    return VariableSetList();
}

void A3DSImporter::ConvertMesh(Lib3dsMesh& mesh, Lib3dsFile& file)
{
    if (MeshName(mesh) == DummyMeshName) {
        return;
    }
    std::string current = NoMaterialYet;
    const bool textured = mesh.texels > 0 && mesh.texelL != nullptr;
    for (Lib3dsDword f = 0; f < mesh.faces; ++f) {
        Lib3dsFace& face = mesh.faceL[f];
        Lib3dsMaterial* material = lib3ds_file_material_by_name(&file, face.material);
        if (material != nullptr) {
            const std::string name(material->name, strnlen(material->name, sizeof(material->name)));
            // Runs of faces with one material call ConvertMaterial once. Alternating materials
            // call it at each switch, which reselects the same chunk and records its textures
            // again under the same slots.
            if (name != current) {
                ConvertMaterial(*material);
                current = name;
            }
        }
        BeginPrimitive();
        // Reversing the points from 2 to 0 flips each face's winding.
        for (int i = 2; i >= 0; --i) {
            const Lib3dsWord point = face.points[i];
            Lib3dsVector p;
            lib3ds_vector_copy(p, mesh.pointL[point].pos);
            // Swaps y and z; for example, the point (1, 2, 3) becomes (1, 3, 2).
            VertexPosition(Vl::Core::Math::Vector3<float>(p[0], p[2], p[1]));
            if (textured) {
                VertexUv(Vl::Core::Math::Vector3<float>(mesh.texelL[point][0],
                                                        mesh.texelL[point][1], 0.0f));
            }
        }
        EndPrimitive();
    }
}

void A3DSImporter::ConvertMaterial(Lib3dsMaterial& material)
{
    BeginMaterial(std::string(material.name, strnlen(material.name, sizeof(material.name))));
    const std::pair<const char*, const Lib3dsTextureMap*> maps[] = {
        {"DiffuseTexture", &material.texture1_map},
        {"DetailTexture", &material.texture2_map},
        {"BumpTexture", &material.bump_map},
        {"SpecularTexture", &material.specular_map},
        {"GlossTexture", &material.shininess_map},
    };
    for (const auto& [slot, map] : maps) {
        const std::string name(map->name, strnlen(map->name, sizeof(map->name)));
        // Maps with an empty name are skipped, so only named maps add a texture.
        if (!name.empty()) {
            AddTexture(slot, name);
        }
    }
}

} // namespace Vl::Orrel::Art::Importers
