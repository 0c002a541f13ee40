/*
 * Exercises the manager returned by GetResourceManager. A location maps to a stable id, and that
 * id loads its resource once and hands the same object back on later calls. An unknown kind or id
 * fails with an exception that carries the place it was raised. Tests that load something end with
 * Clear on that manager.
 */
#include "Core/Data/ResourceManager.h"

#include "Core/Data/Resources/BitmapResource.h"
#include "Core/Debug/LogCapture.h"
#include "Drawing/DrawingFixture.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Vl::Core::Data;
using Vl::Core::Data::Resources::BitmapResource;

TEST(ResourceManagerTest, SameLocationGivesSameIdAndOneLoadedResource)
{
    std::string fileName = Vl::Tests::TempPath("layer.png");
    Vl::Tests::MakeCoordinateBitmap(3, 2).SaveImage(fileName);
    ResourceManager& manager = GetResourceManager();

    // The id depends on the location: asking twice gives the same id, and another path gives a
    // different one.
    int id = manager.GetResourceId(fileName);
    EXPECT_NE(id, ResourceManager::InvalidId);
    EXPECT_EQ(manager.GetResourceId(fileName), id);
    EXPECT_NE(manager.GetResourceId(Vl::Tests::TempPath("other.png")), id);

    auto resource = GetResource<BitmapResource>(id);
    ASSERT_TRUE(resource);
    Vl::Core::Drawing::Bitmap* bitmap = resource->GetBitmap();
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(Vl::Tests::GetPixel32(*bitmap, 2, 1), 0xff000102u);
    EXPECT_EQ(GetResource<BitmapResource>(id), resource) << "loaded once, shared";
    // The size is width times height times four bytes, here 3 * 2 * 4 = 24.
    EXPECT_EQ(resource->GetSize(), 3 * 2 * 4);
    manager.Clear();
}

TEST(ResourceManagerTest, UnknownIdsAndKindsFailAsDocumented)
{
    Vl::Core::Debug::LogCapture log;
    ResourceManager& manager = GetResourceManager();
    // An extension no loader takes gives InvalidId and one log entry rather than a throw; the
    // exception only comes when that id is used.
    int id = manager.GetResourceId("model.unknownext");
    EXPECT_EQ(id, ResourceManager::InvalidId);
    EXPECT_EQ(log.GetEntries().size(), 1u);
    try {
        GetResource<BitmapResource>(id);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to find resource.");
        // The header's place, not the path of whichever build expanded it.
        EXPECT_EQ(e.GetFile(), "Core\\Data\\ResourceManager");
        // File and line are those recorded where the header raises the error, so moving lines in
        // that header changes what this expects.
        EXPECT_EQ(e.GetLine(), 154);
    }
    EXPECT_THROW(GetResource<BitmapResource>(12345), Vl::Core::Debug::Exception);
}

TEST(ResourceManagerTest, FailedLoadThrowsAndIsRetried)
{
    std::string fileName = Vl::Tests::TempPath("late.tga");
    // The file is removed first so that the first load fails, yet an id is still handed out for
    // the missing file.
    std::remove(fileName.c_str());
    ResourceManager& manager = GetResourceManager();
    int id = manager.GetResourceId(fileName);
    EXPECT_THROW(manager.GetResource(id), Vl::Core::Debug::Exception);
    // The failed load is not kept: once the file exists, the same id loads it.
    Vl::Tests::MakeCoordinateBitmap(2, 2).SaveImage(fileName);
    auto resource = GetResource<BitmapResource>(id);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetBitmap()->GetWidth(), 2);
    manager.Clear();
}
