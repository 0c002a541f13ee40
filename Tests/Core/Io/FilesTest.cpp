/*
 * Tests the Io file helpers. It splits file names into name, stem and extension, and writes and
 * reads text files by path or Url. It also checks file size and the error on a missing file. Url
 * is checked for its null default and for its conversion to and from string through reflection.
 */
#include "Core/Io/Files.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"
#include "Core/Io/Url.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>

using namespace Vl::Core::Io;

TEST(FilesTest, FileNamePartsSplitAtBothSeparators)
{
    struct Case {
        const char* fileName;
        const char* noPath;
        const char* noExt;
        const char* ext;
    };
    // Either '/' or '\\' ends the path part, and only a dot after the last separator starts the
    // extension, so "dir.v2/noext" has none. The stem keeps the path and everything before the
    // last dot.
    const Case cases[] = {
        {"tank.3ds", "tank.3ds", "tank", "3ds"},
        {"Art/Tank.3DS", "Tank.3DS", "Art/Tank", "3DS"},
        {"Art\\Textures\\wood.png", "wood.png", "Art\\Textures\\wood", "png"},
        {"mixed/dir\\file.tar.gz", "file.tar.gz", "mixed/dir\\file.tar", "gz"},
        {"dir.v2/noext", "noext", "dir.v2/noext", ""},
        {"dir.v2\\noext", "noext", "dir.v2\\noext", ""},
        {"trailing/", "", "trailing/", ""},
        {"", "", "", ""},
        {"xml", "xml", "xml", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFilenameNoPath(c.fileName), c.noPath) << c.fileName;
        EXPECT_EQ(GetFilenameNoExt(c.fileName), c.noExt) << c.fileName;
        EXPECT_EQ(GetFilenameExt(c.fileName), c.ext) << c.fileName;
    }
}

TEST(FilesTest, TextFileRoundTripsAndMissingFileThrowsWithItsName)
{
    std::string fileName = Vl::Tests::TempPath("text.cg");
    // The CRLF and the bare LF must both come back unchanged, so no newline translation is
    // allowed. The size must equal the 37 characters.
    std::string text = "float4 main() : COLOR\r\n{ return 1; }\n";
    WriteTextFile(fileName, text);
    EXPECT_EQ(ReadTextFile(fileName), text);
    EXPECT_EQ(ReadTextFile(Url(fileName)), text);
    EXPECT_EQ(GetFileSize(fileName), int(text.size()));

    std::string missing = Vl::Tests::TempPath("missing.cg");
    // A missing file gives size -1 rather than throwing, while ReadTextFile throws with the path
    // in its message.
    EXPECT_EQ(GetFileSize(missing), -1);
    try {
        ReadTextFile(missing);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
}

TEST(FilesTest, UrlDefaultsToNullAndKeepsItsText)
{
    EXPECT_TRUE(Url().IsNull());
    EXPECT_EQ(Url().GetText(), "Null");
    Url url("Art/Tank.3ds");
    EXPECT_FALSE(url.IsNull());
    EXPECT_EQ(url.GetExtension(), "3ds");
    EXPECT_TRUE(Url("Null") == "Null");

    // Configuration text converts to a Url and back.
    const auto& urlType = Vl::Core::Reflection::GetTypeOf<Url>();
    // Convert with Url's type builds a Url from the string, and an empty any would mean the
    // conversion failed.
    boost::any converted = Vl::Core::Reflection::Convert(std::string("a/b.png"), urlType);
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(boost::any_cast<Url>(converted).GetText(), "a/b.png");
    boost::any text = Vl::Core::Reflection::Convert(
        converted, Vl::Core::Reflection::GetTypeOf<std::string>());
    EXPECT_EQ(boost::any_cast<std::string>(text), "a/b.png");
}
