// Writes the fuzzers' starting inputs with the tests' own generators: small 3DS files (lib3ds's
// writer) and asset documents exported from what the 3DS importer makes of them.
// Usage: MakeFuzzSeeds <3ds folder> <xvf folder>

#include "Art/Fixture3ds.h"
#include "Orrel/Art/AssetIo.h"

#include "Core/Debug/Exception.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace ArtFixtures;

namespace {

struct Seed {
    const char* name;
    std::vector<Mesh3ds> meshes;
    std::vector<Material3ds> materials;
};

std::vector<Seed> Seeds()
{
    const Mesh3ds triangle{"Tri", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {}, {{0, 1, 2, "Red"}}};
    Mesh3ds textured = triangle;
    textured.name = "Textured";
    textured.texels = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    const Mesh3ds quad{"Quad",
                       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                       {{0, 1, 2, "Red"}, {0, 2, 3, "Blue"}}};
    const Mesh3ds dummy{"$$$DUMMY", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2, ""}}};
    const Material3ds red{"Red", {"red.png", "detail.png", "bump.png", "spec.png", "gloss.png"}};
    const Material3ds blue{"Blue", {"blue.png"}};
    return {
        {"triangle", {triangle}, {red}},
        {"textured", {textured}, {red}},
        {"two-materials", {quad}, {red, blue}},
        {"no-material", {triangle}, {}},
        {"dummy-and-mesh", {dummy, textured}, {blue}},
        {"several-meshes", {quad, textured}, {red, blue}},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <3ds folder> <xvf folder>\n", argv[0]);
        return 2;
    }
    const std::string folder3ds = argv[1];
    const std::string folderXvf = argv[2];
    int written = 0;
    for (const Seed& seed : Seeds()) {
        const std::string path3ds = folder3ds + "/" + seed.name + ".3ds";
        Write3ds(path3ds, seed.meshes, seed.materials);
        ++written;
        try {
            Vl::Orrel::Art::VariableSetList sets = Vl::Orrel::Art::ImportAsset(path3ds);
            Vl::Orrel::Art::ExportAsset(sets, folderXvf + "/" + seed.name + ".xvf");
            ++written;
        } catch (const Vl::Core::Debug::Exception& e) {
            std::fprintf(stderr, "%s: %s\n", seed.name, e.what());
            return 1;
        }
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
