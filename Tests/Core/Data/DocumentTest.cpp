#include "Core/Data/Document.h"

#include "Core/Data/DocumentCodecManager.h"
#include "Core/Data/XmlReader.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Core/Io/MemoryStream.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Data::Document;
using Vl::Core::Data::DocumentCodecManager;

namespace {

ChunkPtr MakeAsset()
{
    ChunkPtr root = Chunk::Create("Asset");
    ChunkPtr set = Chunk::Create("VariableSet");
    ChunkPtr variable = Chunk::Create("Vl::Orrel::Shader::Variable<float>");
    variable->SetAttribute("Name", "Alpha");
    variable->Add(Chunk::Create("Element", "0.5"));
    set->Add(variable);
    root->Add(set);
    return root;
}

} // namespace

TEST(DocumentTest, SavedFileLoadsBackForBothExtensions)
{
    for (const char* extension : {"xml", "xvf"}) {
        std::string fileName = Vl::Tests::TempPath(std::string("asset.") + extension);
        Document saved;
        saved.SetRoot(MakeAsset());
        saved.SaveDocument(fileName);

        Document loaded;
        loaded.LoadDocument(fileName);
        EXPECT_TRUE(loaded.GetRoot()->Equals(*MakeAsset())) << extension;

        // A stream named by the extension alone, as importers pass it.
        Vl::Core::Io::MemoryStream stream(Vl::Core::Io::ReadTextFile(fileName));
        Document fromStream;
        fromStream.LoadDocument(stream, extension);
        EXPECT_TRUE(fromStream.GetRoot()->Equals(*MakeAsset())) << extension;
    }
}

TEST(DocumentTest, CodecManagerListsXmlAndXvf)
{
    const DocumentCodecManager& manager = DocumentCodecManager::manager;
    ASSERT_GE(manager.GetInterfaceCount(), 1);
    const auto& record = manager.GetInterface(0);
    ASSERT_EQ(record.count, 2);
    EXPECT_STREQ(record.extensions[0], "xml");
    EXPECT_STREQ(record.extensions[1], "xvf");
    EXPECT_THROW(manager.GetInterface(manager.GetInterfaceCount()), Vl::Core::Debug::Exception);
}

TEST(DocumentTest, FailuresThrowAndKeepTheOldRoot)
{
    Document document;
    document.SetRoot(MakeAsset());
    EXPECT_THROW(document.SaveDocument(Vl::Tests::TempPath("asset.txt")), Vl::Core::Debug::Exception);
    EXPECT_THROW(document.LoadDocument(Vl::Tests::TempPath("missing.xml")),
                 Vl::Core::Debug::Exception);
    Vl::Core::Io::MemoryStream broken("<Asset><VariableSet></Asset>");
    EXPECT_THROW(document.LoadDocument(broken, "xml"), Vl::Core::Debug::Exception);
    EXPECT_TRUE(document.GetRoot()->Equals(*MakeAsset()));
}

// A save the codec refuses (a value holding a NUL) must not empty the file it was to replace; a
// save that succeeds replaces it whole, keeps its permissions and leaves nothing beside it.
TEST(DocumentTest, RefusedSaveLeavesTheOldFileByteForByte)
{
    const std::string fileName = Vl::Tests::TempPath("asset.xml");
    Document saved;
    saved.SetRoot(MakeAsset());
    saved.SaveDocument(fileName);
    ASSERT_EQ(chmod(fileName.c_str(), 0640), 0);
    const std::string before = Vl::Core::Io::ReadTextFile(fileName);

    ChunkPtr refusedRoot = MakeAsset();
    refusedRoot->Add(Chunk::Create("Note", std::string("a\0b", 3)));
    Document refused;
    refused.SetRoot(refusedRoot);
    EXPECT_THROW(refused.SaveDocument(fileName), Vl::Core::Debug::Exception);
    EXPECT_EQ(Vl::Core::Io::ReadTextFile(fileName), before);

    ChunkPtr changed = MakeAsset();
    changed->SetAttribute("Version", "2");
    saved.SetRoot(changed);
    saved.SaveDocument(fileName);
    Document loaded;
    loaded.LoadDocument(fileName);
    EXPECT_TRUE(loaded.GetRoot()->Equals(*changed));
    struct stat info {};
    ASSERT_EQ(stat(fileName.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    const std::filesystem::path path(fileName);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_NE(entry.path().filename().string().rfind(path.filename().string() + ".", 0), 0u)
            << entry.path();
    }
}

// A folder reads as a file of the largest size: it is refused by name before anything is read.
TEST(DocumentTest, FolderGivenAsDocumentIsRefusedNamingIt)
{
    const std::string folder = Vl::Tests::TempPath("scene.xml");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    Document document;
    document.SetRoot(MakeAsset());
    const auto message = [](const auto& action) {
        try {
            action();
        } catch (const Vl::Core::Debug::Exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    const std::string loading = message([&] { document.LoadDocument(folder); });
    EXPECT_NE(loading.find("'" + folder + "'"), std::string::npos) << loading;
    EXPECT_NE(loading.find("it is a folder"), std::string::npos) << loading;
    const std::string reading = message([&] { Vl::Core::Io::ReadTextFile(folder); });
    EXPECT_NE(reading.find("it is a folder"), std::string::npos) << reading;
    const std::string saving = message([&] { document.SaveDocument(folder); });
    EXPECT_NE(saving.find("it is a folder"), std::string::npos) << saving;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(document.GetRoot()->Equals(*MakeAsset()));
}

namespace {

// A root with a chain of depth chunks below it, each the only child of the one above.
ChunkPtr MakeChain(int depth)
{
    ChunkPtr root = Chunk::Create("Level");
    Chunk* last = root.get();
    for (int i = 0; i < depth; ++i) {
        ChunkPtr child = Chunk::Create("Level");
        Chunk* next = child.get();
        last->Add(std::move(child));
        last = next;
    }
    return root;
}

} // namespace

// What loading refuses is not saved: a tree one level past the reader's limit is refused before
// the file is touched, and one 200,000 levels deep (once a stack overflow) the same way; the
// deepest tree the reader takes saves and loads back.
TEST(DocumentTest, TreesTooDeepToLoadAreNotSaved)
{
    const std::string fileName = Vl::Tests::TempPath("deep.xml");
    Document deepest;
    deepest.SetRoot(MakeChain(Vl::Core::Data::XmlReader::MaxDepth));
    deepest.SaveDocument(fileName);
    Document loaded;
    loaded.LoadDocument(fileName);
    EXPECT_TRUE(loaded.GetRoot()->Equals(*deepest.GetRoot()));
    const std::string kept = Vl::Core::Io::ReadTextFile(fileName);

    for (const int depth : {Vl::Core::Data::XmlReader::MaxDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        Document tooDeep;
        tooDeep.SetRoot(MakeChain(depth));
        try {
            tooDeep.SaveDocument(fileName);
            ADD_FAILURE() << "saved";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("deeper than 1000 levels"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Vl::Core::Io::ReadTextFile(fileName), kept);
    }
}
