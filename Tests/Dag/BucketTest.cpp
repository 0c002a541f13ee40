/*
 * Tests Bucket, which gathers compiled objects, each with a VariableSet, and draws them on an
 * IDevice. The fixture wraps a RecordingDevice so the tests can see the device calls. TestCompiled
 * objects append Apply and Draw events to a shared list, so each test can compare the order of
 * draws, filtering, reentrant Clear and the cull mode set around mirrored objects.
 */
#include "Orrel/Dag/Bucket.h"

#include "Dag/TestCompiled.h"

#include "Core/Reflection/TypeOf.h"
#include "Core/Math/Matrix4x4.h"
#include "Orrel/Shader/SetVariableValue.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/VariableSet.h"
#include "Support/RecordingDevice.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace DagTest;
using Vl::Orrel::Dag::Bucket;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::VariableSet;
using Vl::TestSupport::DeviceMethod;

namespace {

// Members are built in declaration order, so recording must come before device and device before
// bucket.
struct BucketFixture : ::testing::Test {
    boost::intrusive_ptr<RecordingDevice> recording{new RecordingDevice()};
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device{recording};
    boost::intrusive_ptr<Bucket> bucket{new Bucket(device)};
    std::vector<DrawEvent> events;

    // Add wraps the raw pointer in an intrusive_ptr before handing it over. It gives an empty
    // VariableSet when none is passed and returns the holder so a caller can keep the object.
    boost::intrusive_ptr<ICompiled> Add(TestCompiled* compiled,
                                        boost::shared_ptr<VariableSet> set = nullptr)
    {
        boost::intrusive_ptr<ICompiled> held(compiled);
        if (!set) {
            set = boost::make_shared<VariableSet>();
        }
        bucket->Add(held, set);
        return held;
    }

    // Keeps only the Draw events, giving the tags in the order they were drawn.
    std::vector<int> DrawnTags() const
    {
        std::vector<int> tags;
        for (const DrawEvent& event : events) {
            if (event.what == "Draw") {
                tags.push_back(event.tag);
            }
        }
        return tags;
    }
};

} // namespace

// The arguments are tag and key. A (tag 1, key 0), S (tag 2, key 1) and B (tag 3, key 0) give 2,
// 3, 1. S has the highest key, and of the equal keys B was added last, so it comes first.
TEST_F(BucketFixture, DrawsHighestKeyFirstAndEqualKeysLastAddedFirst)
{
    Add(new TestCompiled(1, 0, &events)); // A
    Add(new TestCompiled(2, 1, &events)); // S, the sky
    Add(new TestCompiled(3, 0, &events)); // B
    bucket->Draw();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{2, 3, 1}));

    // Apply comes right before each Draw, and the device receives the draws in that order.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].what, "Apply");
    EXPECT_EQ(events[1].what, "Draw");
    const auto draws = recording->GetCalls(DeviceMethod::Draw);
    ASSERT_EQ(draws.size(), 3u);
    // The recorded device Draw carries the tag as its first argument, so the device sees draws in
    // the same order as the events.
    EXPECT_EQ(draws[0].Arg<int>(0), 2);
    EXPECT_EQ(draws[2].Arg<int>(0), 1);

    // Draw keeps the entries; Clear removes them and a later Draw calls nothing.
    EXPECT_EQ(bucket->GetEntries().size(), 3u);
    bucket->Clear();
    // Clearing the recorded calls means only calls after Bucket::Clear are checked.
    recording->ClearCalls();
    bucket->Draw();
    EXPECT_TRUE(recording->GetCalls().empty());
}

TEST_F(BucketFixture, FilterAdmitsOnlyNamedClassesUntilCleared)
{
    // The filter matches reflection type names, so the name is taken from GetTypeName.
    const std::string shadowName = Vl::Core::Reflection::GetTypeName<ShadowTestCompiled>();
    bucket->SetFilter({shadowName});
    Add(new TestCompiled(1, 0, &events));
    // A filtered-out class is dropped on Add, not at Draw: the entries are empty right away.
    EXPECT_TRUE(bucket->GetEntries().empty());
    Add(new ShadowTestCompiled(2, 0, &events));
    EXPECT_EQ(bucket->GetEntries().size(), 1u);

    // The filter survives Clear; an empty filter admits every class again.
    bucket->Clear();
    Add(new TestCompiled(3, 0, &events));
    EXPECT_TRUE(bucket->GetEntries().empty());
    // An empty filter list admits every class again.
    bucket->SetFilter({});
    Add(new TestCompiled(4, 0, &events));
    EXPECT_EQ(bucket->GetEntries().size(), 1u);
}

TEST_F(BucketFixture, OneCompiledObjectTwiceIsDrawnWithEachSet)
{
    auto first = boost::make_shared<VariableSet>();
    auto second = boost::make_shared<VariableSet>();
    auto* compiled = new TestCompiled(7, 0, &events);
    // The same object added twice gives two entries. The applied sets are compared by pointer, in
    // reverse order of adding.
    Add(compiled, first);
    Add(compiled, second);
    bucket->Draw();

    std::vector<const VariableSet*> applied;
    for (const DrawEvent& event : events) {
        if (event.what == "Apply") {
            applied.push_back(event.set);
        }
    }
    // Last added first; the sets are the submitter's own, not copies.
    EXPECT_EQ(applied, (std::vector<const VariableSet*>{second.get(), first.get()}));
}

TEST_F(BucketFixture, CompiledObjectThatClearsTheBucketWhileDrawingStopsTheWalk)
{
    Add(new TestCompiled(1, 0, &events));
    Add(new TestCompiled(2, 0, &events));
    // A second reference to the same bucket, handed to Clearing so it can clear the bucket it is
    // drawn from.
    boost::intrusive_ptr<Bucket> target = bucket;
    // Stands for a compiled object that renders a pass of its own while it draws.
    class Clearing : public TestCompiled {
    public:
        Clearing(boost::intrusive_ptr<Bucket> b, std::vector<DrawEvent>* e)
            : TestCompiled(3, 0, e), mBucket(std::move(b)) {}
        void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override
        {
            TestCompiled::Draw(device);
            mBucket->Clear();
        }
        boost::intrusive_ptr<Bucket> mBucket;
    };
    // Clearing has key 0 and is added last, so it is drawn first. The entries tagged 2 and 1 would
    // follow but are cleared during its Draw, leaving only tag 3.
    Add(new Clearing(target, &events));
    bucket->Draw();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{3}));
}

TEST_F(BucketFixture, DrawOrderFollowsKeysWhateverOrderTheyCameIn)
{
    // Keys added ascending, descending, mixed and all equal: drawn from the highest key to the
    // lowest, equal keys from the last added to the first, and the ordered entries agree.
    const std::vector<std::vector<int>> cases = {
        {0, 0, 1, 1, 2}, {2, 1, 1, 0}, {0, 1, 0, 2, 1, 0, 2}, {5, 5, 5}, {-1, 3, -1, 0},
    };
    for (const auto& keys : cases) {
        // Entries and events are reset for each case.
        bucket->Clear();
        events.clear();
        // A multimap keeps equal keys in insertion order, so walking it backwards gives the
        // highest key first and, within a key, the last added first. For {0, 0, 1, 1, 2} that
        // gives tags 4, 3, 2, 1, 0.
        std::multimap<int, int> reference;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Add(new TestCompiled(int(i), keys[i], &events));
            reference.emplace(keys[i], int(i));
        }
        std::vector<int> expected;
        for (auto entry = reference.rbegin(); entry != reference.rend(); ++entry) {
            expected.push_back(entry->second);
        }
        bucket->Draw();
        EXPECT_EQ(DrawnTags(), expected) << testing::PrintToString(keys);

        std::vector<int> ordered;
        for (const auto& entry : bucket->GetEntries()) {
            // GetEntries runs from the lowest key, equal keys first added first, so its reverse
            // must equal the draw order.
            ordered.push_back(static_cast<TestCompiled&>(*entry.second.compiled).tag);
        }
        std::reverse(ordered.begin(), ordered.end());
        EXPECT_EQ(ordered, expected) << testing::PrintToString(keys);
    }
}

// An object placed by a mirroring world matrix (an odd number of negative scale factors) has its
// faces' winding turned on screen: it is drawn with the opposite cull mode, and the usual one is
// set again right after it, also when its draw throws. Other objects are drawn as they are.
TEST_F(BucketFixture, MirroredObjectIsDrawnWithTheOppositeCullModeAndTheUsualOneIsSetAfter)
{
    using Vl::Orrel::Rendering::IDevice;
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = backBuffer.height = 8;
    // The device is initialised with an 8 x 8 back buffer before any draw, and the test then reads
    // its cull-mode state.
    recording->Initialize(backBuffer, 60, nullptr, true);

    // Builds a matrix with translation (3, 0, 0) and the three scale factors on the diagonal.
    const auto scaled = [](float x, float y, float z) {
        Vl::Core::Math::Matrix4x4<float> m;
        m.SetTranslation(3.0f, 0.0f, 0.0f);
        m(0, 0) = x;
        m(1, 1) = y;
        m(2, 2) = z;
        return m;
    };
    struct Case {
        const char* name;
        bool hasWorld;
        Vl::Core::Math::Matrix4x4<float> world;
        bool mirrored;
    };
    Vl::Core::Math::Matrix4x4<float> turned;
    turned.FromAxisAngle(2.0f, Vl::Core::Math::Vector3<float>(0.0f, 1.0f, 0.0f));
    // Mirrored follows the sign of the product of the diagonal factors: (-2)(-0.5)(-1) = -1 is
    // mirrored, (-1)(-1)(1) = 1 is not, and a zero factor is not. turned combines a FromAxisAngle
    // matrix about the y axis with a single factor of -3, which is expected to mirror.
    const Case cases[] = {
        {"plain", true, scaled(1, 1, 1), false},
        {"no world matrix", false, {}, false},
        {"mirrored in x", true, scaled(-1, 1, 1), true},
        {"mirrored in all three", true, scaled(-2, -0.5f, -1), true},
        {"turned half round by two mirrors", true, scaled(-1, -1, 1), false},
        {"turned and mirrored", true, turned * scaled(1, 1, -3), true},
        {"flattened", true, scaled(1, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = boost::make_shared<VariableSet>();
        // Without a world matrix in the set, the object is drawn as plain.
        if (c.hasWorld) {
            Vl::Orrel::Shader::SetVariableValue(Vl::Orrel::Shader::WorldMatrixDesc(), c.world, set);
        }
        bucket->Clear();
        recording->ClearCalls();
        Add(new TestCompiled(1, 0), set);
        bucket->Draw();
        std::vector<std::string> calls;
        // Only Draw calls and cull-mode SetState calls are kept; every other recorded call is
        // ignored.
        for (const auto& call : recording->GetCalls()) {
            if (call.method == DeviceMethod::Draw) {
                calls.push_back("Draw");
            } else if (call.method == DeviceMethod::SetState &&
                       call.Arg<IDevice::State>(0) == IDevice::State::CullMode) {
                const auto mode = call.Arg<IDevice::CullMode>(1);
                calls.push_back(mode == IDevice::CullMode::Clockwise ? "Clockwise" : "CounterClockwise");
            }
        }
        // A mirrored object gets Clockwise before its Draw and CounterClockwise right after. A
        // plain object gets no cull-mode call at all.
        const std::vector<std::string> expected =
            c.mirrored ? std::vector<std::string>{"Clockwise", "Draw", "CounterClockwise"}
                       : std::vector<std::string>{"Draw"};
        EXPECT_EQ(calls, expected);
        // After every case the device is left in CounterClockwise.
        EXPECT_EQ(recording->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
                  IDevice::CullMode::CounterClockwise);
    }

    // A mirrored draw that throws still leaves the usual cull mode.
    struct Throwing : TestCompiled {
        using TestCompiled::TestCompiled;
        // A Draw that always throws, placed by a mirroring matrix.
        void Draw(boost::intrusive_ptr<IDevice>&) override { throw std::runtime_error("draw"); }
    };
    auto set = boost::make_shared<VariableSet>();
    Vl::Orrel::Shader::SetVariableValue(Vl::Orrel::Shader::WorldMatrixDesc(), scaled(-1, 1, 1), set);
    bucket->Clear();
    Add(new Throwing(2, 0), set);
    // The exception leaves Bucket::Draw, yet the check below expects CounterClockwise to have been
    // set again.
    EXPECT_THROW(bucket->Draw(), std::runtime_error);
    EXPECT_EQ(recording->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
}
