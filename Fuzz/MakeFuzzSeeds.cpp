// Writes the fuzzers' starting inputs with the tests' own generators: small 3DS files (lib3ds's
// writer, some with keyframer nodes), asset documents exported from what the 3DS importer makes
// of them and built by hand with every variable class (tracks of all nine kinds and bones), image
// files of each format, and scene documents.
// Usage: MakeFuzzSeeds <3ds folder> <xvf folder> [<image folder> <scene folder>]

#include "Animation/TrackFixture.h"
#include "Art/Fixture3ds.h"
#include "Core/Drawing/JpegFixture.h"
#include "Orrel/Art/AssetIo.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Drawing/PixelFormat.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <string>
#include <vector>

using namespace ArtFixtures;

namespace {

struct Seed {
    const char* name;
    std::vector<Mesh3ds> meshes;
    std::vector<Material3ds> materials;
    std::vector<Node3ds> nodes;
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
        {"triangle", {triangle}, {red}, {}},
        {"textured", {textured}, {red}, {}},
        {"two-materials", {quad}, {red, blue}, {}},
        {"no-material", {triangle}, {}, {}},
        {"dummy-and-mesh", {dummy, textured}, {blue}, {}},
        {"several-meshes", {quad, textured}, {red, blue}, {}},
        {"keyframer-nodes", {quad, textured}, {red, blue},
         {{"Quad", 0, 65535}, {"Textured", 1, 0}, {"Quad", 2, 1}}},
    };
}

template <class T>
void AddVariable(Vl::Orrel::Shader::VariableSet& set, Vl::Orrel::Shader::VariableDesc desc,
                 const std::vector<T>& elements)
{
    boost::intrusive_ptr<Vl::Orrel::Shader::Variable<T>> variable(new Vl::Orrel::Shader::Variable<T>());
    desc.Size = int(elements.size());
    variable->SetDescription(desc);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        variable->GetElements()[i] = elements[i];
    }
    set.Add(variable);
}

// One set holding a variable of every saved class: the vertex and primitive lists, a string, a
// bone that names a track, and the nine kinds of track with keys.
Vl::Orrel::Art::VariableSetList EveryVariableClass()
{
    using namespace Vl::Orrel::Shader;
    using Vl::Core::Math::Vector2;
    using Vl::Core::Math::Vector3;
    using Vl::Core::Math::Vector4;
    auto set = boost::make_shared<VariableSet>();
    AddVariable<Vector3<float>>(*set, VertexPositionDesc(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddVariable<Vector3<float>>(*set, VertexNormalDesc(), {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    AddVariable<Vector2<float>>(*set, VertexTexCoordDesc(0), {{0, 0}, {1, 0}, {0, 1}});
    AddVariable<Vector4<float>>(*set, VertexWeightsDesc(), {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}});
    AddVariable<unsigned int>(*set, TriangleListDesc(), {0, 1, 2});
    AddVariable<std::string>(*set, MaterialNameDesc(), {"Red"});
    Vl::Orrel::Animation::Bone bone;
    bone.SetName("Root");
    bone.SetParentName("Null");
    bone.AddAnimationTrackName("Track0");
    VariableDesc bones;
    bones.Name = "Bones";
    bones.ElementType = Vl::Core::Reflection::GetTypeName<Vl::Orrel::Animation::Bone>();
    bones.Frequency = Frequency::Set;
    AddVariable<Vl::Orrel::Animation::Bone>(*set, bones, {bone});
    int index = 0;
    Vl::Orrel::Animation::Testing::ForEachTrackClass([&set, &index](auto tag) {
        using Class = typename decltype(tag)::Type;
        set->Add(Vl::Orrel::Animation::Testing::MakeFilledTrack<Class>("Track" +
                                                                      std::to_string(index++)));
    });
    return {set};
}

// Small images of each written format, with and without alpha.
void WriteImages(const std::string& folder, int& written)
{
    using Vl::Core::Drawing::Bitmap;
    using Vl::Core::Drawing::PixelFormat;
    const PixelFormat argb(32, 0xff0000, 0xff00, 0xff, 0xff000000, PixelFormat::IntegerFlag);
    Bitmap image(5, 3, argb);
    for (int y = 0; y < 3; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.GetRow(y));
        for (int x = 0; x < 5; ++x) {
            row[x] = 0x40000000u * std::uint32_t(x % 4) | std::uint32_t(x * 50) << 16 |
                     std::uint32_t(y * 80) << 8 | 0x33;
        }
    }
    for (const char* name : {"image.tga", "image.png", "image.bmp"}) {
        Vl::Core::Drawing::SaveImageFile(image, folder + "/" + name);
        ++written;
    }
    // A run-length TGA: a run of three pixels, then one raw pixel.
    std::string rle(18, '\0');
    rle[2] = 10;
    rle[12] = 2;
    rle[14] = 2;
    rle[16] = 32;
    rle[17] = 8;
    rle += std::string("\x82\x33\x22\x11\xff\x00\x66\x55\x44\xff", 10);
    WriteFile(folder + "/rle.tga", rle);
    ++written;
    // JPEGs, baseline and progressive.
    for (const bool progressive : {false, true}) {
        WriteFile(folder + (progressive ? "/progressive.jpg" : "/baseline.jpg"),
                  Vl::Tests::MakeJpeg(17, 9, progressive));
        ++written;
    }
}

// Scenes of groups, links, transform groups and leaves (no device: these configure without
// one), and one on the software device with shaders, meshes and particles.
void WriteScenes(const std::string& folder, int& written)
{
    const char* const graph =
        "<Scene>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::Group\" Id=\"Top\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"Place\" Parent=\"Top\"\n"
        "         Position=\"1;2;3\" Rotation=\"0;1;0;45\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::Switch\" Id=\"Choice\" Parent=\"Place\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::SharedGroup\" Id=\"Shared\" Parent=\"Top\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Link\" Id=\"Across\" Parent=\"Choice\" Target=\"Shared\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Light\" Id=\"Sun\" Parent=\"Top\" Position=\"-9;10;-6\"\n"
        "         Color=\"1;0.9;0.8;1\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Sensor\" Id=\"Zone\" Parent=\"Place\"/>\n"
        "</Scene>\n";
    const char* const device =
        "<Scene>\n"
        "  <Actor Class=\"Vl::OrrelD3d9::Device\" Id=\"Device\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Universes::Universe\" Id=\"Universe\" Device=\"Device\"\n"
        "         Width=\"64\" Height=\"48\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Shader::Shaders::DefaultShader\" Id=\"Shader\" Universe=\"Universe\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Shader::Shaders::ParticleShader\" Id=\"Sparks\" Universe=\"Universe\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"Place\" Parent=\"Universe\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Mesh\" Id=\"Model\" Parent=\"Place\" Uri=\"every-class.xvf\"\n"
        "         DefaultShader=\"Shader\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::ParticleSystem\" Id=\"Fire\" Parent=\"Place\"\n"
        "         DefaultShader=\"Sparks\" MaxParticles=\"50\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Dag::Leafs::Camera\" Id=\"Eye\" Parent=\"Universe\" Target=\"Place\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Gui::Device2d\" Id=\"Device2d\" Device=\"Device\"/>\n"
        "  <Actor Class=\"Vl::Orrel::Gui::HeartEnergyDisplay\" Id=\"Hearts\" Device2d=\"Device2d\"\n"
        "         Energy=\"3\" MaxEnergy=\"5\"/>\n"
        "</Scene>\n";
    WriteFile(folder + "/graph.xml", graph);
    WriteFile(folder + "/device.xml", device);
    written += 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <3ds folder> <xvf folder> [<image folder> <scene folder>]\n",
                     argv[0]);
        return 2;
    }
    const std::string folder3ds = argv[1];
    const std::string folderXvf = argv[2];
    int written = 0;
    for (const Seed& seed : Seeds()) {
        const std::string path3ds = folder3ds + "/" + seed.name + ".3ds";
        Write3ds(path3ds, seed.meshes, seed.materials, seed.nodes);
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
    // The scene settings lib3ds walks into (viewport, views, fogs, background), in the editor
    // section with a mesh and in the keyframer section.
    std::string settings;
    for (const std::string& chunk : SceneSettingChunks3ds()) {
        settings += chunk;
    }
    // A file of an editor section of the settings followed by what the main chunk of a mesh
    // file holds (its version and editor sections).
    const std::string meshFile = ReadFile(folder3ds + "/textured.3ds");
    WriteFile(folder3ds + "/scene-settings.3ds",
              Chunk3ds(0x4D4D, Chunk3ds(0x3D3D, settings) + meshFile.substr(6)));
    WriteFile(folder3ds + "/keyframer-settings.3ds", KeyframerFile3ds(settings));
    written += 2;
    try {
        Vl::Orrel::Art::VariableSetList every = EveryVariableClass();
        Vl::Orrel::Art::ExportAsset(every, folderXvf + "/every-class.xvf");
        ++written;
        if (argc == 5) {
            WriteImages(argv[3], written);
            WriteScenes(argv[4], written);
            Vl::Orrel::Art::ExportAsset(every, std::string(argv[4]) + "/every-class.xvf");
        }
    } catch (const Vl::Core::Debug::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
