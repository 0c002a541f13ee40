#include "Core/Data/Document.h"

#include "Core/Data/DocumentCodecManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Core/Io/MemoryStream.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>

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
