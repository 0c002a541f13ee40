/*
 * Tests importing 3DS files into VariableSets through ImportAsset. Test files are written with the
 * fixture's builders: Write3ds for meshes, materials and nodes, and the chunk helpers for raw
 * chunk layouts. Results are read back through Elements and MaterialOf, and failures through the
 * message that ImportError returns. The cases cover axis and winding conversion, grouping by
 * material, texture map names, and the rejection of bad geometry. They also cover truncated and
 * corrupt bytes, chunks refused before lib3ds reads them, keyframer node hierarchies, and the
 * refusal of streams and upper-case extensions.
 */
#include "Orrel/Art/Importers/A3DSImporter.h"

#include "Art/Fixture3ds.h"
#include "Orrel/Art/AssetIo.h"
#include "Orrel/Art/Builder.h"
#include "Orrel/Art/MeshChunk.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Core/Io/MemoryStream.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <limits>

using namespace ArtFixtures;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Art::ImportAsset;
using Vl::Orrel::Art::VariableSetList;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableSet;

namespace {

template <class T>
std::vector<T> Elements(const VariableSet& set, const std::string& name)
{
    // The cast fails both when the variable is absent and when it holds another element type.
    auto* typed = dynamic_cast<Variable<T>*>(set.GetVariable(name).get());
    if (typed == nullptr) {
        // The failure is recorded but does not stop the test, and the empty result lets the
        // caller's size assertion report the difference.
        ADD_FAILURE() << "no variable " << name;
        return {};
    }
    // Copies exactly GetSize elements out of the variable.
    return std::vector<T>(typed->GetElements(), typed->GetElements() + typed->GetSize());
}

std::string MaterialOf(const VariableSet& set)
{
    // at(0) throws std::out_of_range when the set has no "MaterialName" variable, because Elements
    // then returns empty.
    return Elements<std::string>(set, "MaterialName").at(0);
}

Mesh3ds Triangle(const std::string& name, const std::string& material, float offset = 0)
{
    // The last coordinate of the third point is 10, not 9, because (1,2,3), (4,5,6) and (7,8,9)
    // would lie on one line. The offset shifts only x, and the single face joins points 0, 1 and 2
    // with the given material.
    return Mesh3ds{name, {{offset + 1, 2, 3}, {offset + 4, 5, 6}, {offset + 7, 8, 10}}, {},
                   {{0, 1, 2, material}}};
}

std::string ImportError(const std::string& fileName)
{
    // Returns the engine Exception's message, or "no exception" if the import succeeds. Exceptions
    // of other types are not caught here and fail the test.
    try {
        ImportAsset(fileName);
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(A3DSImporterTest, TriangleSwapsYAndZAndReversesItsPoints)
{
    Mesh3ds mesh = Triangle("Tri", "Red");
    mesh.texels = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    VariableSetList sets = ImportAsset(Write3ds("tri.3ds", {mesh}, {{"Red", {}}}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(MaterialOf(*sets[0]), "Red");
    auto positions = Elements<Vector3<float>>(*sets[0], "VertexPosition");
    ASSERT_EQ(positions.size(), 3u);
    // Each point (x,y,z) becomes (x,z,y) and the face order is reversed, so the third point
    // (7,8,10) comes first as (7,10,8).
    EXPECT_EQ(positions[0], Vector3<float>(7, 10, 8));
    EXPECT_EQ(positions[1], Vector3<float>(4, 6, 5));
    EXPECT_EQ(positions[2], Vector3<float>(1, 3, 2));
    auto uvs = Elements<Vector2<float>>(*sets[0], "VertexTexCoord0");
    ASSERT_EQ(uvs.size(), 3u);
    // The texture coordinates follow the reversed order, so the third texel comes first. No
    // normals are produced.
    EXPECT_EQ(uvs[0], Vector2<float>(0.5f, 0.6f));
    EXPECT_FALSE(sets[0]->Contains("VertexNormal"));
}

TEST(A3DSImporterTest, MeshesAndMaterialsGroupIntoOneSetPerMaterial)
{
    const std::vector<Material3ds> materials = {{"Red", {}}, {"Blue", {}}};
    struct Case {
        const char* name;
        std::vector<Mesh3ds> meshes;
        std::vector<std::pair<std::string, size_t>> expected; // material, triangle indices
    };
    // Two triangles on Red give 6 indices in one set. The "$$$DUMMY" mesh adds nothing. A, whose
    // material is unknown and comes before any known one, lands in OrrelPrepareDummyMaterial,
    // while C, coming after B, joins Blue.
    const Case cases[] = {
        {"two meshes sharing a material",
         {Triangle("A", "Red"), Triangle("B", "Red", 20)},
         {{"Red", 6}}},
        {"the dummy mesh contributes nothing",
         {Triangle("$$$DUMMY", "Blue"), Triangle("A", "Red")},
         {{"Red", 3}}},
        {"unknown material goes to the material selected before it",
         {Triangle("A", "Nowhere"), Triangle("B", "Blue", 20), Triangle("C", "Nowhere", 40)},
         {{"Blue", 6}, {"OrrelPrepareDummyMaterial", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariableSetList sets = ImportAsset(Write3ds("group.3ds", c.meshes, materials));
        ASSERT_EQ(sets.size(), c.expected.size());
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(MaterialOf(*sets[i]), c.expected[i].first);
            EXPECT_EQ(Elements<unsigned>(*sets[i], "TriangleList").size(), c.expected[i].second);
        }
    }
}

TEST(A3DSImporterTest, MaterialMapsAreRecordedByBaseName)
{
    // The five paths fill the diffuse, detail, bump, specular and gloss slots. Each is recorded
    // without its folders, drive or extension.
    const Material3ds metal{"Metal",
                            {"C:\\ART\\DIFFUSE.TGA", "C:\\ART\\DETAIL.TGA", "D:\\B\\BUMP.BMP",
                             "SPEC.TGA", "..\\GLOSS.PNG"}};
    VariableSetList sets = ImportAsset(Write3ds("maps.3ds", {Triangle("A", "Metal")}, {metal}));
    ASSERT_EQ(sets.size(), 1u);
    auto material = Vl::Orrel::Art::FindBuiltMaterial("Metal");
    ASSERT_TRUE(material);
    const std::map<std::string, std::string> expected = {
        {"DiffuseTexture", "DIFFUSE"}, {"DetailTexture", "DETAIL"}, {"BumpTexture", "BUMP"},
        {"SpecularTexture", "SPEC"},   {"GlossTexture", "GLOSS"}};
    EXPECT_EQ(material->textures, expected);
}

TEST(A3DSImporterTest, TexturedAndUntexturedMeshesOnOneMaterialThrow)
{
    Mesh3ds textured = Triangle("A", "Red");
    textured.texels = {{0, 0}, {1, 0}, {0, 1}};
    const std::string file =
        Write3ds("mixed.3ds", {textured, Triangle("B", "Red", 20)}, {{"Red", {}}});
    // Textured and untextured meshes on one material have different numbers of texture coordinate
    // sets, and the import refuses them with a message that names the material.
    EXPECT_EQ(ImportError(file),
              "Vertices with different number of texture coordinate sets, for material: Red");
}

TEST(A3DSImporterTest, BadFacesAndUnreadableFilesThrowTheReadMessage)
{
    Mesh3ds badPoint = Triangle("A", "Red");
    // Face index 7 points past the three points.
    badPoint.faces[0].c = 7;
    Mesh3ds shortTexels = Triangle("A", "Red");
    shortTexels.texels = {{0, 0}, {1, 0}};
    Mesh3ds infinite = Triangle("A", "Red");
    infinite.points[1][0] = std::numeric_limits<float>::infinity();
    Mesh3ds huge = Triangle("A", "Red");
    // 3e38 is finite, but products of such values exceed the float range, which tops out near
    // 3.4e38.
    huge.points[2][1] = 3e38f; // finite, but its products overflow: once NaN edge normals
    Mesh3ds nanTexel = Triangle("A", "Red");
    nanTexel.texels = {{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0, 1}};
    Mesh3ds infiniteTexel = Triangle("A", "Red");
    infiniteTexel.texels = {{0, 0}, {1, 0}, {0, -std::numeric_limits<float>::infinity()}};
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"face beyond the points", Write3ds("badpoint.3ds", {badPoint})},
        {"face beyond the texture coordinates", Write3ds("shorttexels.3ds", {shortTexels})},
        {"infinite point", Write3ds("infinite.3ds", {infinite})},
        {"huge point", Write3ds("huge.3ds", {huge})},
        {"NaN texture coordinate", Write3ds("nantexel.3ds", {nanTexel})},
        {"infinite texture coordinate", Write3ds("infinitetexel.3ds", {infiniteTexel})},
        {"missing file", "does-not-exist.3ds"},
        {"folder", Vl::Tests::TempPath("folder.3ds")},
        {"empty file", Vl::Tests::TempPath("empty.3ds")},
    };
    // A folder once escaped as the standard library's "basic_filebuf::underflow" failure.
    std::filesystem::create_directories(Vl::Tests::TempPath("folder.3ds"));
    // The folder and the empty file are created before the loop, so their cases hit an existing
    // path that cannot be read as a 3DS file.
    Vl::Core::Io::WriteTextFile(Vl::Tests::TempPath("empty.3ds"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ImportError(c.file);
        // Every case, whether bad data or an unreadable path, must throw a message that starts
        // with the read prefix and the path.
        EXPECT_EQ(message.rfind("Unable to read 3DS file: " + c.file, 0), 0u) << message;
    }
}

TEST(A3DSImporterTest, TruncatedAndCorruptFilesThrowAndNeverCrash)
{
    Mesh3ds mesh = Triangle("A", "Red");
    mesh.texels = {{0, 0}, {1, 0}, {0, 1}};
    const std::string bytes =
        ReadFile(Write3ds("whole.3ds", {mesh, Triangle("B", "Blue", 5)}, {{"Red", {"a.tga"}}}));
    ASSERT_GT(bytes.size(), 100u);
    // Every proper prefix of a valid file, including the empty one, must throw the read message.
    for (size_t length = 0; length < bytes.size(); ++length) {
        WriteFile("cut.3ds", bytes.substr(0, length));
        const std::string message = ImportError("cut.3ds");
        EXPECT_EQ(message.rfind("Unable to read 3DS file: cut.3ds", 0), 0u)
            << "length " << length << ": " << message;
    }
    // Every byte changed in turn: the import either succeeds or throws the engine's error.
    for (size_t at = 0; at < bytes.size(); ++at) {
        // Each byte is replaced in turn by 0xFF, 0x00, 0x7F and its own value plus one. Only the
        // engine's Exception is tolerated; any other exception fails the test.
        for (char value : {char(0xFF), char(0x00), char(0x7F), char(bytes[at] + 1)}) {
            std::string corrupt = bytes;
            corrupt[at] = value;
            WriteFile("corrupt.3ds", corrupt);
            try {
                ImportAsset("corrupt.3ds");
            } catch (const Vl::Core::Debug::Exception&) {
            }
        }
    }
}

// Chunks that lib3ds walks into, read with the data it reads before their sub-chunks.
TEST(A3DSImporterTest, SoundViewportFogAndBackgroundChunksImport)
{
    for (const std::string& chunk : SceneSettingChunks3ds()) {
        // Each scene-setting chunk is placed alone in an editor file, followed by one more chunk.
        // The file must import, and if it does not, the error message is printed.
        WriteFile("scene.3ds", EditorFile3ds(chunk + Chunk3ds(0x3D3E, Dword3ds(3))));
        EXPECT_NO_THROW(ImportAsset("scene.3ds")) << ImportError("scene.3ds");
    }
    // In the keyframer section too.
    const std::vector<std::string> chunks = SceneSettingChunks3ds();
    // The first two scene-setting chunks must also import when placed in the keyframer section.
    WriteFile("keyframer.3ds", KeyframerFile3ds(chunks[0] + chunks[1]));
    EXPECT_NO_THROW(ImportAsset("keyframer.3ds")) << ImportError("keyframer.3ds");
}

// lib3ds walks sub-chunks trusting their lengths: one of length 0 never moves its walk on (and
// each turn of a viewport's walk grows its view list), and one it reads at another place than
// the check looked at is not checked at all; a gradient of more colours than it keeps, or a name
// longer than it keeps, fails its reading. Such files are refused before lib3ds reads them.
TEST(A3DSImporterTest, ChunksThatStallOrFailLib3dsAreRefused)
{
    // A chunk header of an id word and a length of 0.
    const std::string stall = Word3ds(0x7012) + Dword3ds(0);
    // A fog layer whose flag word the check once took for a sub-chunk of 65542 bytes: lib3ds
    // reads the flags and finds a sub-chunk of id 1 and length 0 after them.
    const std::string fogLayer =
        std::string(12, '\0') + Word3ds(0x0010) + Dword3ds(65542) + std::string(65536, '\0');
    // A 12-byte colour chunk. The gradient case below holds four of them, one more than the limit
    // of three.
    const std::string colour = Chunk3ds(0x0010, std::string(12, '\0'));
    // A material, then a keyframer header whose name is longer than lib3ds keeps: its reading
    // fails after the material was read (and, lib3ds dropping the file, leaked).
    const std::string longKeyframerName = Chunk3ds(
        0x4D4D, Chunk3ds(0x3D3D, Chunk3ds(0xAFFF, Chunk3ds(0xA000, std::string("M\0", 2)))) +
                    Chunk3ds(0xB000, Chunk3ds(0xB00A, Word3ds(5) + "ThirteenChars" +
                                                          std::string(5, '\0'))));
    struct Case {
        const char* name;
        std::string file;
        const char* fault;
    };
    // Each case is a chunk layout that lib3ds would walk forever or fail on. The message must
    // carry the file name, ": ", and the text that names the chunk or rule broken.
    const Case cases[] = {
        {"viewport layout", EditorFile3ds(Chunk3ds(0x7001, std::string(14, '\0') + stall)),
         "0x7012"},
        {"viewport layout without its words",
         EditorFile3ds(Chunk3ds(0x7001, std::string(10, '\0'))), "0x7001 truncated"},
        {"default view", EditorFile3ds(Chunk3ds(0x3000, Word3ds(0x3010) + Dword3ds(0))), "0x3010"},
        {"layered fog", EditorFile3ds(Chunk3ds(0x2302, fogLayer)), "0x0001"},
        {"gradient of four colours",
         EditorFile3ds(Chunk3ds(0x1300, std::string(4, '\0') + colour + colour + colour + colour)),
         "more than 3 colours"},
        {"keyframer name of 13 characters", longKeyframerName, "name longer than 12 characters"},
        {"background bitmap name of 64 characters",
         EditorFile3ds(Chunk3ds(0x1100, std::string(64, 'b') + std::string(1, '\0'))),
         "name longer than 63 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("stall.3ds", c.file);
        const std::string message = ImportError("stall.3ds");
        EXPECT_EQ(message.rfind("Unable to read 3DS file: stall.3ds: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST(A3DSImporterTest, KeyframerNodesThatFormAHierarchyImport)
{
    // The nodes form a chain (name, id, parent): A with id 0, B under 0, and a second A under 1.
    // Both meshes use Red, so they give one set.
    const std::string file =
        Write3ds("hierarchy.3ds", {Triangle("A", "Red"), Triangle("B", "Red", 5)}, {},
                 {{"A", 0, 65535}, {"B", 1, 0}, {"A", 2, 1}});
    EXPECT_EQ(ImportAsset(file).size(), 1u);
    // Nodes without id chunks are numbered in file order; without a header they have parent 0.
    WriteFile("numbered.3ds", KeyframerFile3ds(NodeChunk3ds("A", -1, 65535) +
                                               NodeChunk3ds("B", -1, 0) +
                                               NodeChunk3ds("C", 7, 1)));
    EXPECT_NO_THROW(ImportAsset("numbered.3ds"));
}

TEST(A3DSImporterTest, KeyframerNodesThatLoopOrDangleAreRefused)
{
    std::string deep;
    // Three hundred nodes, each the parent of the next, form a chain longer than the limit.
    for (int i = 0; i < 300; ++i) {
        deep += NodeChunk3ds("N", i, i == 0 ? 65535 : i - 1);
    }
    struct Case {
        const char* name;
        std::string nodes;
        const char* fault;
    };
    // The faults cover a parent that is no other node, whether it is the node itself or absent,
    // loops of two or three nodes, an id used twice, an overlong chain, and a truncated node
    // header.
    const Case cases[] = {
        {"own parent", NodeChunk3ds("A", 5, 5), "which is no other node"},
        {"headerless first node", NodeChunk3ds("A", -1, -1), "which is no other node"},
        {"missing parent", NodeChunk3ds("A", 1, 2), "which is no other node"},
        {"two-node loop", NodeChunk3ds("A", 1, 2) + NodeChunk3ds("B", 2, 1), "loops"},
        {"three-node loop",
         NodeChunk3ds("A", 1, 3) + NodeChunk3ds("B", 2, 1) + NodeChunk3ds("C", 3, 2), "loops"},
        {"duplicate id", NodeChunk3ds("A", 1, 65535) + NodeChunk3ds("B", 1, 65535), "used twice"},
        {"deep chain", deep, "chain longer than"},
        {"truncated header", Chunk3ds(0xB002, Chunk3ds(0xB010, std::string("A\0\0\0", 4))),
         "node header truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("nodes.3ds", KeyframerFile3ds(c.nodes));
        const std::string message = ImportError("nodes.3ds");
        EXPECT_EQ(message.rfind("Unable to read 3DS file: nodes.3ds", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST(A3DSImporterTest, StreamsAndUpperCaseExtensionsAreRefused)
{
    Vl::Core::Io::MemoryStream stream("");
    try {
        // ImportAsset cannot read from a stream, so it throws.
        ImportAsset(stream, "3ds");
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Unable to import art asset from stream, importer can't read from stream. 3ds");
    }
    // The extension ".3DS" in upper case does not match, so the file is refused with the generic
    // message, which has two spaces before the name.
    EXPECT_EQ(ImportError("MODEL.3DS"), "Unable to import art asset from file:  MODEL.3DS");
}
