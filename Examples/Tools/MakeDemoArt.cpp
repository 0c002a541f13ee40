// MakeDemoArt: writes the art of the demo scene into a folder: a crate and a ground plane as 3DS
// files (lib3ds's writer), a torus and a sphere as asset documents (the art builder and
// ExportAsset), and one small PNG texture for each, all computed here.
//
//   MakeDemoArt OUTPUT_FOLDER
//
// Exit status 0 when every file was written, 1 otherwise.

#include "Orrel/Art/AssetIo.h"
#include "Orrel/Art/Builder.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Drawing/PixelFormat.h"
#include "Core/Drawing/Surface.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

using Vec3 = Vl::Core::Math::Vector3<float>;
constexpr float Pi = 3.14159265f;

// One corner of a triangle in engine space (y up): position, normal, texture coordinates.
struct Corner {
    Vec3 position;
    Vec3 normal;
    float u, v;
};

struct Triangle {
    Corner a, b, c;
};

// --- Textures ------------------------------------------------------------------------------

using Shade = std::function<void(int x, int y, std::uint8_t rgb[3])>;

void WriteTexture(const std::string& fileName, int size, const Shade& shade)
{
    std::vector<std::uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t rgb[3] = {0, 0, 0};
            shade(x, y, rgb);
            std::uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = rgb[2]; // B
            p[1] = rgb[1]; // G
            p[2] = rgb[0]; // R
            p[3] = 255;
        }
    }
    Vl::Core::Drawing::PixelFormat format(32, 0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u, 0);
    Vl::Core::Drawing::Surface surface(size, size, size * 4, format, pixels.data());
    Vl::Core::Drawing::SaveImageFile(surface, fileName);
}

// A cheap repeatable noise in 0..1 from the pixel position.
float Hash(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xffffu) / 65535.0f;
}

std::uint8_t Byte(float value)
{
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f));
}

// Wooden planks with a dark frame: the crate.
void Crate(int x, int y, std::uint8_t rgb[3])
{
    const int size = 64;
    const int border = 6;
    bool frame = x < border || y < border || x >= size - border || y >= size - border
                 || std::abs(x - y) < 4 || std::abs(x + y - size + 1) < 4;
    float grain = 0.85f + 0.15f * std::sin(float(y) * 0.9f + 3.0f * Hash(x / 8, 0)) + 0.1f * Hash(x, y);
    float r = (frame ? 120.0f : 196.0f) * grain;
    float g = (frame ? 72.0f : 140.0f) * grain;
    float b = (frame ? 36.0f : 74.0f) * grain;
    bool seam = !frame && (y % 16) == 0;
    rgb[0] = Byte(seam ? r * 0.6f : r);
    rgb[1] = Byte(seam ? g * 0.6f : g);
    rgb[2] = Byte(seam ? b * 0.6f : b);
}

// Green and grey-green tiles: the ground.
void Ground(int x, int y, std::uint8_t rgb[3])
{
    bool light = ((x / 16) + (y / 16)) % 2 == 0;
    float n = 0.85f + 0.3f * Hash(x, y);
    rgb[0] = Byte((light ? 96.0f : 70.0f) * n);
    rgb[1] = Byte((light ? 168.0f : 128.0f) * n);
    rgb[2] = Byte((light ? 80.0f : 72.0f) * n);
}

// Red and white stripes around the ring: the torus.
void Stripes(int x, int y, std::uint8_t rgb[3])
{
    bool red = ((x / 8) % 2) == 0;
    float n = 0.9f + 0.1f * Hash(x, y);
    rgb[0] = Byte((red ? 220.0f : 240.0f) * n);
    rgb[1] = Byte((red ? 48.0f : 236.0f) * n);
    rgb[2] = Byte((red ? 40.0f : 220.0f) * n);
    (void)y;
}

// Blue and yellow checks: the sphere.
void Checks(int x, int y, std::uint8_t rgb[3])
{
    bool blue = ((x / 8) + (y / 8)) % 2 == 0;
    rgb[0] = blue ? 40 : 250;
    rgb[1] = blue ? 90 : 210;
    rgb[2] = blue ? 220 : 60;
}

// --- Geometry ------------------------------------------------------------------------------

// A quad a-b-c-d (clockwise seen from the front, the side the normal points to) as two triangles.
void Quad(std::vector<Triangle>& out, const Corner& a, const Corner& b, const Corner& c,
          const Corner& d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

// A cube of edge `edge` standing on y = 0, the texture once on every face.
std::vector<Triangle> Cube(float edge)
{
    std::vector<Triangle> out;
    const float h = edge * 0.5f;
    // For each face: its normal and two in-face axes such that right x up = -normal in
    // left-handed terms, so that (bottom-left, top-left, top-right, bottom-right) runs clockwise
    // seen from outside.
    struct Face {
        Vec3 n, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const Vec3 centre(0, h, 0);
    for (const Face& f : faces) {
        Vec3 c = centre + f.n * h;
        Corner bl{c - f.right * h - f.up * h, f.n, 0, 1};
        Corner tl{c - f.right * h + f.up * h, f.n, 0, 0};
        Corner tr{c + f.right * h + f.up * h, f.n, 1, 0};
        Corner br{c + f.right * h - f.up * h, f.n, 1, 1};
        Quad(out, bl, tl, tr, br);
    }
    return out;
}

// A square in the plane y = 0 facing up, split into cells, the texture repeated `repeat` times.
std::vector<Triangle> Plane(float side, int cells, float repeat)
{
    std::vector<Triangle> out;
    const Vec3 up(0, 1, 0);
    auto corner = [&](int i, int j) {
        float s = float(i) / float(cells);
        float t = float(j) / float(cells);
        return Corner{Vec3((s - 0.5f) * side, 0, (t - 0.5f) * side), up, s * repeat, t * repeat};
    };
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            // Seen from above (+y) with x right and z up the screen: (i,j) (i,j+1) (i+1,j+1)
            // (i+1,j) runs clockwise.
            Quad(out, corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j));
        }
    }
    return out;
}

// A surface given by a function of (s, t) in 0..1 x 0..1, with its normal; the grid winds so
// that the normal side is the front.
std::vector<Triangle> Surface(int columns, int rows, const std::function<Corner(float, float)>& at)
{
    std::vector<Triangle> out;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            float s0 = float(i) / float(columns), s1 = float(i + 1) / float(columns);
            float t0 = float(j) / float(rows), t1 = float(j + 1) / float(rows);
            Corner a = at(s0, t0), b = at(s0, t1), c = at(s1, t1), d = at(s1, t0);
            // Choose the winding whose geometric normal agrees with the surface normal. The
            // quad's normal is taken across its diagonals (the sum of its two triangles'
            // normals): at a pole two corners meet and one triangle has no area, whose own
            // normal would pick the winding by rounding noise.
            Vec3 n = Cross(c.position - a.position, d.position - b.position);
            Vec3 m = a.normal + b.normal + c.normal;
            if (Dot(n, m) >= 0) {
                Quad(out, a, b, c, d);
            } else {
                Quad(out, a, d, c, b);
            }
        }
    }
    return out;
}

std::vector<Triangle> Torus(float ring, float tube)
{
    return Surface(24, 12, [=](float s, float t) {
        float u = s * 2 * Pi, v = t * 2 * Pi;
        Vec3 n(std::cos(u) * std::cos(v), std::sin(v), std::sin(u) * std::cos(v));
        Vec3 p(std::cos(u) * ring, 0, std::sin(u) * ring);
        return Corner{p + n * tube, n, s * 4, t};
    });
}

std::vector<Triangle> Sphere(float radius)
{
    return Surface(20, 12, [=](float s, float t) {
        float u = s * 2 * Pi, v = (t - 0.5f) * Pi;
        Vec3 n(std::cos(u) * std::cos(v), std::sin(v), std::sin(u) * std::cos(v));
        return Corner{n * radius, n, s * 2, t};
    });
}

// --- Files ---------------------------------------------------------------------------------

void CopyName(char* target, size_t size, const std::string& name)
{
    std::strncpy(target, name.c_str(), size - 1);
    target[size - 1] = '\0';
}

// A 3DS file of one mesh with one textured material. The 3DS importer swaps y and z (3DS files
// are z-up) and reverses each face, so the file gets (x, z, y) and the corners c, b, a.
void Write3ds(const std::string& fileName, const std::string& meshName,
              const std::vector<Triangle>& triangles, const std::string& material,
              const std::string& texture)
{
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsMaterial* m = lib3ds_material_new();
    CopyName(m->name, sizeof m->name, material);
    CopyName(m->texture1_map.name, sizeof m->texture1_map.name, texture);
    lib3ds_file_insert_material(file, m);

    Lib3dsMesh* mesh = lib3ds_mesh_new(meshName.c_str());
    const Lib3dsDword points = Lib3dsDword(triangles.size() * 3);
    lib3ds_mesh_new_point_list(mesh, points);
    lib3ds_mesh_new_texel_list(mesh, points);
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(triangles.size()));
    for (size_t f = 0; f < triangles.size(); ++f) {
        const Corner* corners[] = {&triangles[f].c, &triangles[f].b, &triangles[f].a};
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = f * 3 + k;
            const Corner& corner = *corners[k];
            mesh->pointL[i].pos[0] = corner.position.x;
            mesh->pointL[i].pos[1] = corner.position.z;
            mesh->pointL[i].pos[2] = corner.position.y;
            mesh->texelL[i][0] = corner.u;
            mesh->texelL[i][1] = corner.v;
            mesh->faceL[f].points[k] = Lib3dsWord(i);
        }
        CopyName(mesh->faceL[f].material, sizeof mesh->faceL[f].material, material);
    }
    lib3ds_file_insert_mesh(file, mesh);
    const bool saved = lib3ds_file_save(file, fileName.c_str()) != 0;
    lib3ds_file_free(file);
    if (!saved) {
        VL_THROW("MakeDemoArt: unable to write '" + fileName + "'");
    }
}

// An asset document of one mesh with one textured material, through the art builder.
void WriteAsset(const std::string& fileName, const std::string& meshName,
                const std::vector<Triangle>& triangles, const std::string& material,
                const std::string& texture)
{
    namespace Art = Vl::Orrel::Art;
    Art::BeginMesh(meshName, Vl::Core::Math::Matrix4x4<float>(), 0);
    Art::BeginMaterial(material);
    Art::AddTexture("DiffuseTexture", texture);
    for (const Triangle& t : triangles) {
        Art::BeginPrimitive();
        for (const Corner* corner : {&t.a, &t.b, &t.c}) {
            Art::VertexPosition(corner->position);
            Art::VertexNormal(corner->normal);
            Art::VertexUv(Vec3(corner->u, corner->v, 0));
        }
        Art::EndPrimitive();
    }
    Art::ProgressFunction progress;
    Art::VariableSetList sets = Art::EndMesh(progress);
    Art::ExportAsset(sets, fileName);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeDemoArt OUTPUT_FOLDER\n");
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/";
    try {
        WriteTexture(folder + "crate.png", 64, Crate);
        WriteTexture(folder + "ground.png", 64, Ground);
        WriteTexture(folder + "stripes.png", 64, Stripes);
        WriteTexture(folder + "checks.png", 64, Checks);
        Write3ds(folder + "crate.3ds", "Crate", Cube(2.0f), "CrateWood", "crate.png");
        Write3ds(folder + "ground.3ds", "Ground", Plane(24.0f, 12, 6.0f), "Grass", "ground.png");
        WriteAsset(folder + "torus.xvf", "Torus", Torus(1.2f, 0.45f), "Stripes", "stripes.png");
        WriteAsset(folder + "sphere.xvf", "Sphere", Sphere(1.0f), "Checks", "checks.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeDemoArt: %s\n", e.what());
        return 1;
    }
    std::printf("MakeDemoArt: art written to %s\n", argv[1]);
    return 0;
}
