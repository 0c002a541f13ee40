#pragma once
// Small 3DS files for the importer's tests, written with lib3ds's own writer.

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ArtFixtures {

struct Face3ds {
    unsigned short a, b, c;
    std::string material;
};

struct Mesh3ds {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels; // empty: no texture coordinates
    std::vector<Face3ds> faces;
};

// A keyframer node: its id and its parent's id (65535: none), naming a mesh by name.
struct Node3ds {
    std::string name;
    unsigned short id;
    unsigned short parent;
};

struct Material3ds {
    std::string name;
    std::vector<std::string> maps; // texture1, texture2, bump, specular, shininess ("" none)
};

inline void CopyName(char* target, const std::string& name)
{
    std::strncpy(target, name.c_str(), 63);
    target[63] = '\0';
}

// Writes the file; answers its path (in the working directory).
inline std::string Write3ds(const std::string& fileName, const std::vector<Mesh3ds>& meshes,
                            const std::vector<Material3ds>& materials = {},
                            const std::vector<Node3ds>& nodes = {})
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const Material3ds& m : materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        CopyName(material->name, m.name);
        Lib3dsTextureMap* maps[] = {&material->texture1_map, &material->texture2_map,
                                    &material->bump_map, &material->specular_map,
                                    &material->shininess_map};
        for (size_t i = 0; i < m.maps.size() && i < 5; ++i) {
            CopyName(maps[i]->name, m.maps[i]);
        }
        lib3ds_file_insert_material(file, material);
    }
    for (const Mesh3ds& m : meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
        lib3ds_mesh_new_point_list(mesh, Lib3dsDword(m.points.size()));
        for (size_t i = 0; i < m.points.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                mesh->pointL[i].pos[k] = m.points[i][size_t(k)];
            }
        }
        if (!m.texels.empty()) {
            lib3ds_mesh_new_texel_list(mesh, Lib3dsDword(m.texels.size()));
            for (size_t i = 0; i < m.texels.size(); ++i) {
                mesh->texelL[i][0] = m.texels[i][0];
                mesh->texelL[i][1] = m.texels[i][1];
            }
        }
        lib3ds_mesh_new_face_list(mesh, Lib3dsDword(m.faces.size()));
        for (size_t i = 0; i < m.faces.size(); ++i) {
            mesh->faceL[i].points[0] = m.faces[i].a;
            mesh->faceL[i].points[1] = m.faces[i].b;
            mesh->faceL[i].points[2] = m.faces[i].c;
            CopyName(mesh->faceL[i].material, m.faces[i].material);
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    for (const Node3ds& n : nodes) {
        Lib3dsNode* node = lib3ds_node_new_object();
        CopyName(node->name, n.name);
        node->node_id = n.id;
        node->parent_id = n.parent;
        lib3ds_file_insert_node(file, node);
    }
    lib3ds_file_save(file, fileName.c_str());
    lib3ds_file_free(file);
    return fileName;
}

inline std::string ReadFile(const std::string& fileName)
{
    std::string bytes;
    if (FILE* f = std::fopen(fileName.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.append(buffer, n);
        }
        std::fclose(f);
    }
    return bytes;
}

inline void WriteFile(const std::string& fileName, const std::string& bytes)
{
    if (FILE* f = std::fopen(fileName.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Raw 3DS chunks, for files lib3ds's writer cannot make.
inline std::string Word3ds(unsigned value)
{
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)};
}

inline std::string Dword3ds(unsigned value)
{
    return Word3ds(value & 0xFFFF) + Word3ds(value >> 16);
}

inline std::string Chunk3ds(unsigned id, const std::string& payload)
{
    const auto length = unsigned(payload.size() + 6);
    return Word3ds(id) + Word3ds(length & 0xFFFF) + Word3ds(length >> 16) + payload;
}

// An object node chunk; a negative id or parent leaves out the id chunk or the header.
inline std::string NodeChunk3ds(const std::string& name, int id, int parent)
{
    std::string payload;
    if (id >= 0) {
        payload += Chunk3ds(0xB030, Word3ds(unsigned(id)));
    }
    if (parent >= 0) {
        payload += Chunk3ds(0xB010, name + std::string(1, '\0') + Word3ds(0) + Word3ds(0) +
                                        Word3ds(unsigned(parent)));
    }
    return Chunk3ds(0xB002, payload);
}

// A file whose editor section holds the given chunks.
inline std::string EditorFile3ds(const std::string& chunks)
{
    return Chunk3ds(0x4D4D, Chunk3ds(0x3D3D, chunks));
}

// One sound chunk of each kind that lib3ds reads as data followed by sub-chunks: viewport layout,
// default view, layered fog, fog, distance cue and gradient background.
inline std::vector<std::string> SceneSettingChunks3ds()
{
    const std::string floats16(16, '\0');
    const std::string colour = Chunk3ds(0x0010, std::string(12, '\0'));
    return {
        // Viewport layout: seven words, then its size and one view.
        Chunk3ds(0x7001, std::string(14, '\0') + Chunk3ds(0x7020, std::string(8, '\0')) +
                             Chunk3ds(0x7012, std::string(49, '\0'))),
        // Default view: one top view.
        Chunk3ds(0x3000, Chunk3ds(0x3010, std::string(16, '\0'))),
        // Layered fog: three floats and a flag word, then its colour.
        Chunk3ds(0x2302, floats16 + Chunk3ds(0x0013, std::string(12, '\0'))),
        Chunk3ds(0x2200, floats16 + colour),
        Chunk3ds(0x2300, floats16 + Chunk3ds(0x2310, "")),
        // Gradient: its midpoint, then three colours.
        Chunk3ds(0x1300, std::string(4, '\0') + colour + colour + colour),
    };
}

// A file of an empty editor section and a keyframer section of the given node chunks.
inline std::string KeyframerFile3ds(const std::string& nodes)
{
    return Chunk3ds(0x4D4D, Chunk3ds(0x3D3D, "") + Chunk3ds(0xB000, nodes));
}

} // namespace ArtFixtures
