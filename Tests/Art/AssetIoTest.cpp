/*
 * Tests reading and writing art assets: variable sets exported to the xvf document format and read
 * back from files and streams, the text and source place of each import failure, the one list
 * shared by import and export extensions, and the Asset resource's load and unload cycle. Helpers
 * build a small set of two positions and a material name, turn a set into its saved XML text so
 * sets can be compared by content, and turn the engine exception an action throws into text. Most
 * failure tests export a valid asset, edit its saved text in one spot, and read the result back.
 */
#include "Orrel/Art/AssetIo.h"

#include "Art/Fixture3ds.h"
#include "Orrel/Art/Asset.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "Support/TempFiles.h"

#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

using namespace Vl::Orrel::Art;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableSet;

namespace {

// The first position is (x, 2, 3) and the second is (-x, 0.25, 1e-7), so sets built with different
// x are easy to tell apart. For example, MakeSet("A", 1) saves a first element of ">1;2;3<" and
// MakeSet("B", 5) saves a second element starting ">-5;0.25;". Later tests search the saved text
// for these strings.
boost::shared_ptr<VariableSet> MakeSet(const std::string& material, float x)
{
    auto set = boost::make_shared<VariableSet>();
    boost::intrusive_ptr<Variable<Vector3<float>>> positions(new Variable<Vector3<float>>());
    auto desc = Vl::Orrel::Shader::VertexPositionDesc();
    // Two position elements are declared here and filled below at indices 0 and 1.
    desc.Size = 2;
    positions->SetDescription(desc);
    positions->GetElements()[0] = Vector3<float>(x, 2, 3);
    positions->GetElements()[1] = Vector3<float>(-x, 0.25f, 1e-7f);
    set->Add(positions);
    boost::intrusive_ptr<Variable<std::string>> name(new Variable<std::string>());
    // The material name description is used as it comes, and only its element 0 is written.
    name->SetDescription(Vl::Orrel::Shader::MaterialNameDesc());
    name->GetElements()[0] = material;
    set->Add(name);
    return set;
}

// The saved form of a set, for comparing sets by content.
std::string Saved(const boost::shared_ptr<VariableSet>& set)
{
    // Each set is serialized into a fresh "Asset" chunk and saved as XML. Two sets then compare
    // equal exactly when their saved bytes match.
    auto root = Vl::Core::Data::Chunk::Create("Asset");
    set->Serialize(root, true);
    Vl::Core::Data::Document document;
    document.SetRoot(root);
    Vl::Core::Io::MemoryStream stream;
    document.SaveDocument(stream, "xml");
    return stream.GetBytes();
}

// Only the engine's Exception is caught; any other exception type goes on to the test framework.
// An action that throws nothing yields "no exception", which the callers compare against.
std::string Error(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "no exception";
}

// "<source>(<line>): <message>" of the exception the action throws.
std::string Report(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.GetFile() + "(" + std::to_string(e.GetLine()) + "): " + e.what();
    }
    return "no exception";
}

} // namespace

TEST(AssetIoTest, ExportedSetsImportAsEqualSets)
{
    // A count of 0 checks that an empty list survives the round trip. A count of 3 checks that
    // order and contents survive.
    for (size_t count : {size_t(0), size_t(3)}) {
        SCOPED_TRACE(count);
        VariableSetList sets;
        for (size_t i = 0; i < count; ++i) {
            // The material names M0, M1 and M2 and the x values 0.1, 1.1 and 2.1 make every set
            // distinct, so a reordering on import would fail the comparison.
            sets.push_back(MakeSet("M" + std::to_string(i), float(i) + 0.1f));
        }
        ExportAsset(sets, "roundtrip.xvf");
        VariableSetList back = ImportAsset("roundtrip.xvf");
        ASSERT_EQ(back.size(), sets.size());
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(Saved(back[i]), Saved(sets[i]));
        }
        // The same document read from a stream.
        Vl::Core::Io::MemoryStream stream(Vl::Core::Io::ReadTextFile("roundtrip.xvf"));
        // A stream has no name, so the format is given as the extension argument.
        EXPECT_EQ(ImportAsset(stream, "xvf").size(), count);
    }
}

TEST(AssetIoTest, WrongRootAndUnknownExtensionsThrowTheirMessagesFromTheirPlaces)
{
    // The XML is well formed but its root is Scene, so the xvf importer itself refuses it rather
    // than the extension dispatch.
    Vl::Core::Io::WriteTextFile("wrong.xml", "<Scene><VariableSet/></Scene>");
    // Both stream cases fail on the extension before any bytes matter, so one empty stream serves
    // them both.
    Vl::Core::Io::MemoryStream stream("");
    // Each expected text is the exception's source and line followed by its message. The source
    // part shows whether the failure came from the extension dispatch in Asset or from inside an
    // importer. The double space after "file:" is part of the expected message.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { ImportAsset("wrong.xml"); },
         "Orrel\\Art\\Importers\\Xvf(96): Unable to load art asset, because the input file is "
         "of wrong format."},
        {[] { ImportAsset("model.obj"); },
         "Orrel\\Art\\Asset(189): Unable to import art asset from file:  model.obj"},
        {[&stream] { ImportAsset(stream, "obj"); },
         "Orrel\\Art\\Asset(156): Unable to import art asset from stream, extension was: obj"},
        {[] { ImportAsset("missing.3ds"); },
         "Orrel\\Art\\Importers\\3ds(267): Unable to read 3DS file: missing.3ds"},
        // The 3DS importer reads files only.
        {[&stream] { ImportAsset(stream, "3ds"); },
         "Orrel\\Art\\Asset(149): Unable to import art asset from stream, importer can't read "
         "from stream. 3ds"},
    };
    for (const auto& [action, expected] : cases) {
        EXPECT_EQ(Report(action), expected);
    }
}

TEST(AssetIoTest, ExtensionListsShareOneList)
{
    // The reference is kept so its address can be compared below. The copy exports is what the
    // loops iterate.
    const std::vector<std::string>& exportList = GetSupportedExportExtensions();
    const std::vector<std::string> exports = exportList;
    EXPECT_NE(std::find(exports.begin(), exports.end(), "xvf"), exports.end());
    const std::vector<std::string>& importList = GetSupportedImportExtensions();
    // The same address shows that both getters hand back one shared vector, not two equal lists.
    EXPECT_EQ(&exportList, &importList);
    // Every importer's extensions: the 3DS one and every document extension.
    EXPECT_NE(std::find(importList.begin(), importList.end(), "3ds"), importList.end());
    // Every export extension must also be importable.
    for (const std::string& extension : exports) {
        EXPECT_NE(std::find(importList.begin(), importList.end(), extension), importList.end());
    }
}

TEST(AssetIoTest, AssetLoadsUnloadsAndKeepsItsSetsWhenAReloadFails)
{
    // Asset is created by type name through reflection and reached through IResource, which checks
    // its registration and interface. The dynamic_cast below then gives access to Asset's own
    // methods.
    auto object = Vl::Core::Reflection::CreateObject(
        Vl::Core::Reflection::GetTypeName<Asset>());
    auto resource = Vl::Core::Reflection::QueryInterfaceOf<Vl::Core::Data::IResource>(object);
    ASSERT_TRUE(resource);

    VariableSetList sets = {MakeSet("A", 1), MakeSet("B", 2)};
    ExportAsset(sets, "asset.xvf");
    Asset& asset = dynamic_cast<Asset&>(*resource);
    // Create only names the file, and no sets are read until Load.
    asset.Create("asset.xvf");
    EXPECT_TRUE(asset.GetAsset().empty());
    asset.Load();
    EXPECT_EQ(asset.GetAsset().size(), 2u);
    // After Load, GetSize equals the file's size in bytes. After Unload it is 0.
    EXPECT_EQ(asset.GetSize(), Vl::Core::Io::GetFileSize("asset.xvf"));
    asset.Unload();
    EXPECT_TRUE(asset.GetAsset().empty());
    EXPECT_EQ(asset.GetSize(), 0);
    asset.Load();
    EXPECT_EQ(asset.GetAsset().size(), 2u);

    // The file is overwritten with a document of the wrong root. The failing reload must leave the
    // two sets from the last good load in place.
    Vl::Core::Io::WriteTextFile("asset.xvf", "<NotAnAsset/>");
    EXPECT_THROW(asset.Load(), Vl::Core::Debug::Exception);
    EXPECT_EQ(asset.GetAsset().size(), 2u);
}

TEST(AssetIoTest, UnreadableValuesInADocumentThrowTheEngineException)
{
    VariableSetList sets = {MakeSet("A", 1)};
    ExportAsset(sets, "values.xvf");
    const std::string saved = Vl::Core::Io::ReadTextFile("values.xvf");
    struct Case {
        const char* good;
        const char* bad;
    };
    // Each case swaps one attribute the export wrote for text that cannot be parsed: a non-boolean
    // for a flag, and a word for the size. The ASSERT below stops the case if the export no longer
    // writes that exact text.
    for (const Case& c : {Case{"Dynamic=\"false\"", "Dynamic=\"maybe\""},
                          Case{"Shareable=\"true\"", "Shareable=\"\""},
                          Case{"External=\"false\"", "External=\"no\""},
                          Case{"Size=\"2\"", "Size=\"two\""}}) {
        SCOPED_TRACE(c.bad);
        std::string text = saved;
        const size_t at = text.find(c.good);
        ASSERT_NE(at, std::string::npos);
        // Only the first occurrence is replaced, which lies in the single set 0.
        text.replace(at, std::strlen(c.good), c.bad);
        Vl::Core::Io::MemoryStream stream(text);
        const std::string error = Error([&stream] { ImportAsset(stream, "xvf"); });
        // rfind with position 0 is a starts-with check, so only the prefix naming set 0 is fixed.
        EXPECT_EQ(error.rfind("Unable to load art asset: variable set 0 holds a value", 0), 0u)
            << error;
    }
}

// One infinite or NaN coordinate in a document would hang edge building or spread NaN through
// the tangent mender: vertex data that is not finite is refused when the document is read.
TEST(AssetIoTest, NonFiniteVertexDataInADocumentIsRefused)
{
    // The texture coordinates are added but not filled. The fifth case relies on them saving as
    // ">0;0<".
    auto set = MakeSet("A", 1);
    boost::intrusive_ptr<Variable<Vl::Core::Math::Vector2<float>>> uv(
        new Variable<Vl::Core::Math::Vector2<float>>());
    auto desc = Vl::Orrel::Shader::VertexTexCoordDesc(0);
    desc.Size = 2;
    uv->SetDescription(desc);
    set->Add(uv);
    VariableSetList sets = {set};
    ExportAsset(sets, "finite.xvf");
    const std::string saved = Vl::Core::Io::ReadTextFile("finite.xvf");
    // The unedited file imports as one set, so every failure below comes from the one replaced
    // string.
    EXPECT_EQ(ImportAsset("finite.xvf").size(), 1u);
    struct Case {
        const char* good;
        const char* bad;
        const char* variable;
        // This is the fault text shared by most cases. The fourth case gives its own.
        const char* fault = "is not finite";
    };
    // A finite but huge position (once NaN edge normals) is refused as well.
    for (const Case& c : {Case{">1;2;3<", ">inf;2;3<", "VertexPosition"},
                          Case{">1;2;3<", ">1;nan;3<", "VertexPosition"},
                          Case{">1;2;3<", ">1;2;1e39<", "VertexPosition"},
                          Case{">1;2;3<", ">1;3e38;3<", "VertexPosition",
                               "is beyond +-1e9 (3e+38)"},
                          Case{">0;0<", ">0;-inf<", "VertexTexCoord0"}}) {
        SCOPED_TRACE(c.bad);
        std::string text = saved;
        const size_t at = text.find(c.good);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::strlen(c.good), c.bad);
        Vl::Core::Io::MemoryStream stream(text);
        const std::string error = Error([&stream] { ImportAsset(stream, "xvf"); });
        // The whole message is fixed: set index, variable name, element 0 and the fault.
        EXPECT_EQ(error, std::string("Unable to load art asset: variable set 0, variable \"") +
                             c.variable + "\" element 0 " + c.fault + ".");
    }
}

// A document read from a file adds the file and the line of the refused element, or of the set
// holding an unreadable value, to the message.
TEST(AssetIoTest, FailuresInAnAssetFileNameTheFileAndTheLine)
{
    // With x = 5, the second set's element 1 saves as ">-5;0.25;", which occurs only in set 1.
    // rfind finds the last Dynamic attribute, which the cases expect to belong to set 1.
    VariableSetList sets = {MakeSet("A", 1), MakeSet("B", 5)};
    ExportAsset(sets, "lines.xvf");
    const std::string saved = Vl::Core::Io::ReadTextFile("lines.xvf");
    // This gives the 1-based line of a text offset: the newlines before it plus one. For example,
    // an offset on the third line has two newlines before it, giving "3".
    const auto lineAt = [&saved](size_t at) {
        return std::to_string(1 + std::count(saved.begin(), saved.begin() + std::ptrdiff_t(at), '\n'));
    };
    const size_t element = saved.find(">-5;0.25;");
    const size_t flag = saved.rfind("Dynamic=\"false\"");
    ASSERT_NE(element, std::string::npos);
    ASSERT_NE(flag, std::string::npos);
    struct Case {
        size_t at;
        std::string good;
        std::string bad;
        std::string message;
        std::string line;
    };
    // A non-finite value is placed at its element's line. Text that is not a number is reported by
    // the shader variable, with the element's line inside the message and the set's line at the
    // end. The unreadable flag is placed at the start of the last VariableSet, which is set 1.
    const Case cases[] = {
        {element, ">-5;0.25;", ">-5;nan;",
         "Unable to load art asset: variable set 1, variable \"VertexPosition\" element 1 is not "
         "finite.",
         lineAt(element)},
        // Texts that are not numbers are refused as well, never read as zeros.
        {element, ">-5;0.25;", ">x;y;",
         "Unable to load shader variable \"VertexPosition\": element 1 (line " +
             lineAt(element) + ") \"x;y;",
         lineAt(saved.rfind("<VariableSet"))},
        {element, ">-5;0.25;", ">-5;",
         "Unable to load shader variable \"VertexPosition\": element 1 (line " +
             lineAt(element) + ") \"-5;",
         lineAt(saved.rfind("<VariableSet"))},
        {flag, "Dynamic=\"false\"", "Dynamic=\"maybe\"",
         "Unable to load art asset: variable set 1 holds a value that cannot be read",
         lineAt(saved.rfind("<VariableSet"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        std::string text = saved;
        // The original string's length is replaced, so a replacement of another length still fits.
        text.replace(c.at, c.good.size(), c.bad);
        Vl::Core::Io::WriteTextFile("lines.xvf", text);
        try {
            ImportAsset("lines.xvf");
            ADD_FAILURE() << "the document was accepted";
        } catch (const Vl::Core::Debug::Exception& e) {
            const std::string message = e.GetMessage();
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
            const std::string where = "[asset document 'lines.xvf', line " + c.line + "]";
            // This is an ends-with check. The min keeps the substr start from going below zero
            // when the message is shorter than the suffix.
            EXPECT_EQ(message.substr(message.size() - std::min(message.size(), where.size())), where)
                << message;
        }
        // From a stream, which names no file, the message stays as it was.
        Vl::Core::Io::MemoryStream stream(text);
        // A stream gives no file name, so no "[asset document" suffix is added.
        EXPECT_EQ(Error([&stream] { ImportAsset(stream, "xvf"); }).find("[asset document"),
                  std::string::npos);
    }
}

// An export the document codec refuses (a material name holding a NUL) leaves the asset file it
// was to replace as it was; a folder given as an asset is refused by name.
TEST(AssetIoTest, RefusedExportKeepsTheOldFileAndFoldersAreRefused)
{
    const std::string file = Vl::Tests::TempPath("kept.xvf");
    VariableSetList sets = {MakeSet("Red", 1)};
    ExportAsset(sets, file);
    const std::string before = Vl::Core::Io::ReadTextFile(file);
    ASSERT_FALSE(before.empty());
    // The length constructor keeps the embedded NUL, which the document codec refuses.
    VariableSetList refused = {MakeSet(std::string("Re\0d", 4), 2)};
    EXPECT_NE(Error([&] { ExportAsset(refused, file); }), "no exception");
    // The failed export must leave the earlier file byte for byte.
    EXPECT_EQ(Vl::Core::Io::ReadTextFile(file), before);
    // A position the reader would refuse is not written (once saved, then unloadable).
    VariableSetList far = {MakeSet("Red", 1), MakeSet("Far", 2e9f)};
    EXPECT_EQ(Error([&] { ExportAsset(far, file); }),
              "Unable to export art asset to '" + file +
                  "': variable set 1, variable \"VertexPosition\" element 0 is beyond +-1e9 "
                  "(2e+09).");
    EXPECT_EQ(Vl::Core::Io::ReadTextFile(file), before);

    const std::string folder = Vl::Tests::TempPath("folder.xvf");
    // A directory whose name looks like an asset file.
    std::filesystem::create_directories(folder);
    const std::string message = Error([&folder] { ImportAsset(folder); });
    EXPECT_NE(message.find("'" + folder + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
    // An empty asset file is refused by the engine's exception naming it.
    const std::string empty = Vl::Tests::TempPath("empty.xvf");
    // An empty file must still be refused with its path in the message.
    Vl::Core::Io::WriteTextFile(empty, "");
    const std::string emptyMessage = Error([&empty] { ImportAsset(empty); });
    EXPECT_NE(emptyMessage.find(empty), std::string::npos) << emptyMessage;
}
