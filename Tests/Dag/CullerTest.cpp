#include "Orrel/Dag/Culler.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Debug/Exception.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

using namespace DagTest;
using Vl::TestSupport::DeviceMethod;

namespace {

struct CullerFixture : ::testing::Test {
    boost::intrusive_ptr<RecordingDevice> recording{new RecordingDevice()};
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device{recording};
    boost::intrusive_ptr<Culler> culler{new Culler(device)};
    boost::intrusive_ptr<Sorter> sorter{new Sorter(&IsTestLight)};
    boost::intrusive_ptr<Bucket> bucket{new Bucket(device)};
    boost::intrusive_ptr<ICamera> camera{new TestCamera({0.0f, 0.0f, 0.0f})};

    boost::intrusive_ptr<IDrawable> Enter(const boost::intrusive_ptr<IDrawable>& drawable,
                                          const Matrix4x4<float>& world)
    {
        boost::intrusive_ptr<IDrawable> held = drawable;
        sorter->Add(held, world);
        return held;
    }
    void Cull(bool firstPass) { culler->CullToBucket(camera, sorter, bucket, firstPass); }
};

} // namespace

TEST_F(CullerFixture, FirstPassAsksEveryEntryNearestFirstPerDrawable)
{
    boost::intrusive_ptr<TestDrawable> mesh(new TestDrawable("mesh"));
    Enter(mesh, Translation(10.0f, 0.0f, 0.0f));
    Enter(mesh, Translation(0.0f, 2.0f, 0.0f));
    Cull(true);

    ASSERT_EQ(mesh->rendered.size(), 2u);
    EXPECT_EQ(TranslationOf(mesh->rendered[0]), Vector3<float>(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(TranslationOf(mesh->rendered[1]), Vector3<float>(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(culler->GetRemembered().size(), 2u);
    // The sorter's own entries keep their order.
    EXPECT_EQ(TranslationOf(sorter->GetEntries().begin()->second), Vector3<float>(10.0f, 0.0f, 0.0f));
}

TEST_F(CullerFixture, LaterPassAsksOnlyEntriesRememberedAtTheSamePosition)
{
    boost::intrusive_ptr<TestDrawable> mesh(new TestDrawable("mesh"));
    boost::intrusive_ptr<TestDrawable> other(new TestDrawable("other"));
    Enter(mesh, Translation(1.0f, 0.0f, 0.0f));
    Enter(mesh, Translation(3.0f, 0.0f, 0.0f));
    Cull(true);
    mesh->rendered.clear();

    // The walk of the later pass: one entry as before, one moved by more than the tolerance,
    // and a drawable the first pass did not see.
    sorter->Clear();
    Enter(mesh, Translation(1.0f, 0.0f, 0.0f));
    Enter(mesh, Translation(3.0f, 0.0f, 0.001f));
    Enter(other, Translation(1.0f, 0.0f, 0.0f));
    Cull(false);

    ASSERT_EQ(mesh->rendered.size(), 1u);
    EXPECT_EQ(TranslationOf(mesh->rendered[0]), Vector3<float>(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(other->rendered.empty());
    // A later pass does not change what the first pass remembered.
    EXPECT_EQ(culler->GetRemembered().size(), 2u);
}

TEST_F(CullerFixture, WithoutFirstPassOrEntriesNothingIsAsked)
{
    boost::intrusive_ptr<TestDrawable> mesh(new TestDrawable("mesh"));
    Enter(mesh, Matrix4x4<float>());
    Cull(false);
    EXPECT_TRUE(mesh->rendered.empty());

    sorter->Clear();
    Cull(true);
    EXPECT_TRUE(culler->GetRemembered().empty());
}

TEST_F(CullerFixture, SubmissionsReachTheBucket)
{
    boost::intrusive_ptr<TestDrawable> mesh(new TestDrawable("mesh"));
    mesh->compiledObjects.push_back(new TestCompiled(1, 0));
    Enter(mesh, Matrix4x4<float>());
    Enter(mesh, Translation(1.0f, 0.0f, 0.0f));
    Cull(true);
    EXPECT_EQ(bucket->GetEntries().size(), 2u);
}

TEST(CullerTest, SortOrdersEachDrawableByDistanceAndKeepsTies)
{
    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh"));
    boost::intrusive_ptr<ICamera> camera(new TestCamera({0.0f, 0.0f, 5.0f}));
    Sorter::Entries entries;
    entries.emplace(mesh, Translation(0.0f, 0.0f, 0.0f)); // distance 5
    entries.emplace(mesh, Translation(0.0f, 3.0f, 5.0f)); // 3, a tie with the next
    entries.emplace(mesh, Translation(3.0f, 0.0f, 5.0f)); // 3
    entries.emplace(mesh, Translation(0.0f, 0.0f, 4.0f)); // 1

    // The camera position reaches the sort through CullToBucket.
    boost::intrusive_ptr<RecordingDevice> recording(new RecordingDevice());
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device(recording);
    boost::intrusive_ptr<Culler> culler(new Culler(device));
    boost::intrusive_ptr<Sorter> empty(new Sorter());
    boost::intrusive_ptr<Bucket> bucket(new Bucket(device));
    culler->CullToBucket(camera, empty, bucket, true);

    std::vector<Vector3<float>> order;
    for (const auto& entry : Culler::SortByCameraDistance(entries)) {
        order.push_back(TranslationOf(entry.second));
    }
    EXPECT_EQ(order, (std::vector<Vector3<float>>{{0.0f, 0.0f, 4.0f},
                                                  {0.0f, 3.0f, 5.0f},
                                                  {3.0f, 0.0f, 5.0f},
                                                  {0.0f, 0.0f, 0.0f}}));
}

TEST(CullerTest, SamePositionToleranceTable)
{
    struct Case {
        Vector3<float> a;
        Vector3<float> b;
        bool same;
    };
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, true},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5e-9f}, true},
        {{0.0f, 0.0f, 0.0f}, {0.0f, -2e-8f, 0.0f}, false},
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.001f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Culler::IsSamePosition(Translation(c.a.x, c.a.y, c.a.z),
                                         Translation(c.b.x, c.b.y, c.b.z)),
                  c.same)
            << c.b.x << " " << c.b.y << " " << c.b.z;
    }
}

TEST(CullerTest, MakesTenQueriesAndFailsWithoutThem)
{
    boost::intrusive_ptr<RecordingDevice> recording(new RecordingDevice());
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device(recording);
    boost::intrusive_ptr<Culler> culler(new Culler(device));
    EXPECT_EQ(recording->CountCalls(DeviceMethod::CreateQuery), 10u);

    recording->FailNext(DeviceMethod::CreateQuery);
    try {
        Culler failing(device);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Device does not seem to support asynchronous occlusion queries");
    }
}
