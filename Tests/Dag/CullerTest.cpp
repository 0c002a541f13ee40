#include "Orrel/Dag/Culler.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Debug/Exception.h"
#include "Support/RecordingDevice.h"

#include <boost/optional.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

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

TEST_F(CullerFixture, HoldsOnlyWhatTheFirstPassAsked)
{
    boost::intrusive_ptr<TestDrawable> kept(new TestDrawable("kept"));
    boost::intrusive_ptr<TestDrawable> later(new TestDrawable("later"));
    Enter(kept, Matrix4x4<float>());
    Cull(true);
    sorter->Clear();
    EXPECT_EQ(kept->GetRefCount(), 2u) << "remembered by the first pass";

    // A later pass lets its entries go when it ends; so does the next first pass.
    Enter(later, Matrix4x4<float>());
    Enter(kept, Matrix4x4<float>());
    Cull(false);
    sorter->Clear();
    EXPECT_EQ(later->GetRefCount(), 1u);
    EXPECT_EQ(kept->GetRefCount(), 2u);
    Enter(later, Matrix4x4<float>());
    Cull(true);
    sorter->Clear();
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_EQ(later->GetRefCount(), 2u);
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

namespace {

// What the culler asked, in order: which drawable, under which translation.
using Asked = std::vector<std::pair<const IDrawable*, Vector3<float>>>;

// Records every Render in one list shared by all drawables; throws when asked at `throwAt`.
class LoggingDrawable : public TestDrawable {
public:
    LoggingDrawable(Asked& log, const std::string& name) : TestDrawable(name), log(log) {}
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>& world) override
    {
        log.emplace_back(this, TranslationOf(world));
        if (throwAt && TranslationOf(world) == *throwAt) {
            throw std::runtime_error("render failed");
        }
    }
    Asked& log;
    boost::optional<Vector3<float>> throwAt;
};

// A sorter of its own class: the culler sorts through its GetSorted.
class DerivedSorter : public Sorter {
public:
    using Sorter::Sorter;
};

} // namespace

TEST(CullerTest, AsksInTheOrderOfTheSortFunctionWhateverTheSorterClass)
{
    // Several drawables entered in a scrambled order, two entries of one at the same distance,
    // one at a broken (NaN) position, one far away: the order asked is that of the sort function
    // over the sorter's entries, whether the culler reads a plain sorter's entries itself or
    // asks a sorter of another class for them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    boost::intrusive_ptr<TestCamera> at(new TestCamera({1.0f, 2.0f, 3.0f}));
    boost::intrusive_ptr<ICamera> camera(at);
    boost::intrusive_ptr<RecordingDevice> recording(new RecordingDevice());
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device(recording);
    boost::intrusive_ptr<Bucket> bucket(new Bucket(device));

    Asked log;
    std::vector<boost::intrusive_ptr<IDrawable>> drawables;
    for (int i = 0; i < 5; ++i) {
        drawables.emplace_back(new LoggingDrawable(log, "d" + std::to_string(i)));
    }
    const std::vector<std::pair<int, Vector3<float>>> walk = {
        {3, {9.0f, 0.0f, 0.0f}}, {0, {1.0f, 2.0f, 8.0f}}, {3, {1.0f, 2.0f, 4.0f}},
        {1, {nan, 0.0f, 0.0f}},  {0, {1.0f, 2.0f, 4.0f}}, {4, {1.0f, 2.0f, 3.0f}},
        {0, {1.0f, 3.0f, 3.0f}}, {2, {-50.0f, 0.0f, 0.0f}}, {1, {1.0f, 2.0f, 3.5f}},
        {3, {1.0f, 2.0f, 2.0f}}, {0, {0.0f, 2.0f, 3.0f}},
    };

    std::vector<Asked> orders;
    for (bool derived : {false, true}) {
        boost::intrusive_ptr<Sorter> sorter(derived ? new DerivedSorter(&IsTestLight)
                                                    : new Sorter(&IsTestLight));
        for (const auto& entry : walk) {
            sorter->Add(drawables[std::size_t(entry.first)],
                        Translation(entry.second.x, entry.second.y, entry.second.z));
        }
        boost::intrusive_ptr<Culler> culler(new Culler(device));
        log.clear();
        culler->CullToBucket(camera, sorter, bucket, true);
        orders.push_back(log);

        // The sort function over the same entries, with the camera position the cull handed it;
        // the culler remembers what it asked, in that order. (NaN is unequal to itself: the
        // lists are compared in their printed form.)
        Asked expected;
        for (const auto& entry : Culler::SortByCameraDistance(sorter->GetEntries())) {
            expected.emplace_back(entry.first.get(), TranslationOf(entry.second));
        }
        Asked remembered;
        for (const auto& entry : culler->GetRemembered()) {
            remembered.emplace_back(entry.first.get(), TranslationOf(entry.second));
        }
        ASSERT_EQ(log.size(), walk.size());
        EXPECT_EQ(testing::PrintToString(log), testing::PrintToString(expected)) << "derived " << derived;
        EXPECT_EQ(testing::PrintToString(remembered), testing::PrintToString(expected));
    }
    EXPECT_EQ(testing::PrintToString(orders[0]), testing::PrintToString(orders[1]));
}

TEST_F(CullerFixture, DrawableThatThrowsLeavesTheEntriesAfterItUnaskedAndUnremembered)
{
    Asked log;
    boost::intrusive_ptr<LoggingDrawable> mesh(new LoggingDrawable(log, "mesh"));
    mesh->throwAt = Vector3<float>(0.0f, 2.0f, 0.0f);
    Enter(mesh, Translation(0.0f, 3.0f, 0.0f));
    Enter(mesh, Translation(0.0f, 1.0f, 0.0f));
    Enter(mesh, Translation(0.0f, 2.0f, 0.0f));
    EXPECT_THROW(Cull(true), std::runtime_error);
    EXPECT_EQ(log.size(), 2u);
    ASSERT_EQ(culler->GetRemembered().size(), 2u);
    EXPECT_EQ(TranslationOf(std::next(culler->GetRemembered().begin())->second),
              Vector3<float>(0.0f, 2.0f, 0.0f));

    // A later pass asks only what was remembered.
    log.clear();
    mesh->throwAt.reset();
    Cull(false);
    EXPECT_EQ(log, (Asked{{mesh.get(), {0.0f, 1.0f, 0.0f}}, {mesh.get(), {0.0f, 2.0f, 0.0f}}}));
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
