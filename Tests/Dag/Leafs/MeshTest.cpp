// The mesh leaf: loading and compiling its art, and drawing every instance through the frame.

#include "Dag/Leafs/MeshScene.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Leafs/Mesh.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace MeshTest;
using Vl::Orrel::Dag::Leafs::Mesh;

namespace {

// The extremes of these points give the local box (1,0,0) to (3,1,2) that the box-scale test
// expects; the last point's z of 2 keeps the box from being flat.
const std::vector<Vector3<float>> Square{{1, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 2}};
// Two triangles, so its draw counts 2 primitives.
const std::vector<unsigned> SquareIndices{0, 1, 2, 0, 2, 3};
const std::vector<Vector3<float>> Triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<unsigned> TriangleIndices{0, 1, 2};

// Runs the call and answers the engine exception's message ("" when nothing is thrown).
template <class F>
std::string ThrownMessage(F call)
{
    // Only the engine's exception type is caught; anything else escapes and fails the test.
    try {
        call();
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "";
}

// Keeps only name and tag, so a whole frame is compared in one expectation.
std::vector<std::pair<std::string, int>> Sequence(const std::vector<Event>& events)
{
    std::vector<std::pair<std::string, int>> sequence;
    for (const Event& event : events) {
        sequence.emplace_back(event.what, event.tag);
    }
    return sequence;
}

} // namespace

TEST_F(MeshScene, EveryFrameDrawsEachCompiledObjectAfterTheClearWithOneReusedSet)
{
    // The "Metal" chunk maps the metal set to the Metal shader (tag 1); the wood set, matched by
    // no chunk, falls to the default shader (tag 0).
    AssetSets() = {MakeSet("Metal", Square, SquareIndices), MakeSet("Wood", Triangle, TriangleIndices)};
    auto mesh = Add<Mesh>({{"Parent", Id("Universe")},
                           {"Uri", UrlOf("Art/Crate.fakeart")},
                           {"DefaultShader", Id("Default")}},
                          {{"Metal", "Metal"}});
    ASSERT_EQ(mesh->GetCompiled().size(), 2u);

    const VariableSet* firstSet = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Clearing both records each frame lets every frame be checked alone.
        device->ClearCalls();
        Events().clear();
        Frame();

        EXPECT_EQ(universe->GetBucket()->GetEntries().size(), 2u);
        // Submitted in compile order (metal, then wood); equal sort keys are drawn last
        // submitted first, each Apply right before its Draw.
        const std::vector<std::pair<std::string, int>> expected{
            {"Submit", 1}, {"Submit", 0}, {"Apply", 0}, {"Draw", 0}, {"Apply", 1}, {"Draw", 1}};
        EXPECT_EQ(Sequence(Events()), expected);
        // Drawn in the Draw order above: wood's triangle (count 1), then metal's square (count 2).
        EXPECT_EQ(DrawsAfterClear(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));

        const std::vector<Event> applies = EventsOf("Apply");
        ASSERT_EQ(applies.size(), 2u);
        // Both compiled objects receive the same per-instance set, and firstSet pins it to frame
        // 0's pointer for the later frames.
        EXPECT_EQ(applies[0].set, applies[1].set);
        if (frame == 0) {
            firstSet = applies[0].set;
        }
        EXPECT_EQ(applies[0].set, firstSet);
        EXPECT_EQ(mesh->GetPerInstanceSetCount(), 1u);
    }
}

TEST_F(MeshScene, MeshUnderTwoTransformGroupsDrawsEachInstanceWithItsOwnSetAndMatrix)
{
    AssetSets() = {MakeSet("", Triangle, TriangleIndices)};
    AddGroup("Far", {100.0f, 0.0f, 0.0f});
    auto nearGroup = AddGroup("Near", {5.0f, 0.0f, 0.0f});
    auto mesh = Add<Mesh>({{"Parent", Id("Far")},
                           {"Uri", UrlOf("Art/Crate.fakeart")},
                           {"DefaultShader", Id("Default")}});
    boost::intrusive_ptr<INode> node(mesh);
    // Adding the mesh under Near as well gives it a second parent, so each frame renders two
    // instances of one leaf.
    nearGroup->AddChild(node);

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Events().clear();
        Frame();

        const boost::intrusive_ptr<IDrawable> drawable(mesh.get());
        // Both instances enter the sorter as entries of the same drawable.
        EXPECT_EQ(universe->GetSorter()->GetEntries().count(drawable), 2u);
        EXPECT_EQ(universe->GetBucket()->GetEntries().size(), 2u);
        EXPECT_EQ(mesh->GetPerInstanceSetCount(), 2u);

        // The culler renders the nearer instance first, although it was entered second; while
        // each instance is submitted the mesh answers that instance's transform.
        const std::vector<Event> submits = EventsOf("Submit");
        ASSERT_EQ(submits.size(), 2u);
        EXPECT_EQ(TranslationOfMatrix(submits[0].world), Vector3<float>(5.0f, 0.0f, 0.0f));
        EXPECT_EQ(TranslationOfMatrix(submits[1].world), Vector3<float>(100.0f, 0.0f, 0.0f));
        for (const Event& submit : submits) {
            // Equal matrices show GetTransform answered the instance being submitted, not a fixed
            // pose.
            EXPECT_EQ(submit.drawableTransform, submit.world);
        }

        const std::vector<Event> applies = EventsOf("Apply");
        ASSERT_EQ(applies.size(), 2u);
        // Each instance gets its own set; the x values go into a std::set because this test fixes
        // no Apply order.
        EXPECT_NE(applies[0].set, applies[1].set);
        const std::set<float> xs{TranslationOfMatrix(applies[0].world).x,
                                 TranslationOfMatrix(applies[1].world).x};
        EXPECT_EQ(xs, (std::set<float>{5.0f, 100.0f}));
    }
}

TEST_F(MeshScene, LightThatIsDeactivatedNoLongerLightsTheMesh)
{
    AssetSets() = {MakeSet("", Triangle, TriangleIndices)};
    auto light = Add<Vl::Orrel::Dag::Leafs::Light>({{"Parent", Id("Universe")}});
    Add<Mesh>({{"Parent", Id("Universe")},
               {"Uri", UrlOf("Art/Crate.fakeart")},
               {"DefaultShader", Id("Default")}});

    // The light is active in this frame, so its values reach the set the mesh applies.
    Frame();
    std::vector<Event> applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_TRUE(applies[0].lit);

    // The per-instance set is reused: last frame's light values must not survive in it.
    light->Activate(false);
    Events().clear();
    Frame();
    applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_FALSE(applies[0].lit);
}

// One row of the material table, applied to an asset with a "Metal" set and a "Wood" set.
struct MaterialCase {
    const char* name;
    Materials materials;
    // False names "Null" as the default shader instead of "Default".
    bool withDefault;
    std::vector<int> compiledTags; // shader tag of each compiled object, in order
    // A "Material" named as no material of the asset is warned of: 1 while the mesh draws with
    // its other shaders, 2 when it draws nothing; 0 for no warning.
    int warningCode = 0;
    // The chunk name the warning must quote; read only when warningCode is not 0.
    const char* unknownName = "";
};

// GoogleTest prints a parameter through PrintTo in failure output, so a case shows by its name.
void PrintTo(const MaterialCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeshMaterials : public MeshScene, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(MeshMaterials, EachSetIsCompiledWithTheShadersItsMaterialSelects)
{
    const MaterialCase& c = GetParam();
    AssetSets() = {MakeSet("Metal", Square, SquareIndices), MakeSet("Wood", Triangle, TriangleIndices)};
    // Created before the mesh so configure-time warnings are captured.
    Vl::Core::Debug::LogCapture log;
    // No "Parent": the test looks only at what configuring compiles and logs.
    auto mesh = Add<Mesh>({{"Uri", UrlOf("Art/Crate.fakeart")},
                           {"DefaultShader", Id(c.withDefault ? "Default" : "Null")}},
                          c.materials);
    std::vector<int> tags;
    for (const auto& compiled : mesh->GetCompiled()) {
        // A reference dynamic_cast throws std::bad_cast if a compiled object is not a
        // FakeCompiled.
        tags.push_back(dynamic_cast<FakeCompiled&>(*compiled).tag);
    }
    EXPECT_EQ(tags, c.compiledTags);

    std::vector<std::pair<int, std::string>> warnings;
    for (const auto& entry : log.GetEntries()) {
        // Only entries whose message contains "Warning" count; other log output is ignored.
        if (entry.message.find("Warning") != std::string::npos) {
            warnings.emplace_back(entry.code, entry.message);
        }
    }
    if (c.warningCode == 0) {
        EXPECT_TRUE(warnings.empty());
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, c.warningCode);
    // The message is checked piece by piece, so text between the pieces may vary.
    const std::string named = "\"Material\" '" + std::string(c.unknownName) + "' is no material of '";
    for (const std::string& part : {std::string("Warning: Mesh '"), named,
                                    std::string("Crate.fakeart' (its materials: 'Metal', 'Wood'), "
                                                "so its \"Shader\" is not used")}) {
        EXPECT_NE(warnings[0].second.find(part), std::string::npos) << warnings[0].second;
    }
}

// Sets compile in order metal then wood: a Metal chunk gives {1, 0}; two Metal chunks compile the
// metal set twice before wood, {1, 0, 0}; the unknown shader "Nobody" leaves metal on the default,
// {0, 0}; without a default only wood, mapped to Metal, compiles, {1}; "metal" misses "Metal" by
// case and warns with code 1; "Wod" without a default compiles nothing and warns with code 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshMaterials,
    ::testing::Values(
        MaterialCase{"ChunkReplacesDefault", {{"Metal", "Metal"}}, true, {1, 0}},
        MaterialCase{"TwoMatchingChunksCompileTwice", {{"Metal", "Metal"}, {"Metal", "Default"}},
                     true, {1, 0, 0}},
        MaterialCase{"MissingShaderFallsBackToDefault", {{"Metal", "Nobody"}}, true, {0, 0}},
        MaterialCase{"UnassignedSetWithoutDefaultIsNotCompiled", {{"Wood", "Metal"}}, false, {1}},
        MaterialCase{"NameMatchesExactly", {{"metal", "Metal"}}, true, {0, 0}, 1, "metal"},
        MaterialCase{"MisspeltNameWithoutDefaultDrawsNothing", {{"Wod", "Metal"}}, false, {}, 2, "Wod"}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return info.param.name; });

TEST_F(MeshScene, BadResourcesThrowMessagesNamingTheProblem)
{
    AssetSets() = {MakeSet("", Triangle, TriangleIndices)};
    // Each path maps to the exact message configuring must throw.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"Art/Crate.notart", "Mesh 'Crate': the resource 'Art/Crate.notart' is not an art asset"},
        {"Art/Crate.nothing", "Unable to find resource."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        boost::intrusive_ptr<Mesh> mesh(new Mesh());
        mesh->SetId("Crate");
        EXPECT_EQ(ThrownMessage([&] {
                      Configure(*mesh, {{"Uri", UrlOf(c.first)}, {"DefaultShader", Id("Default")}});
                  }),
                  c.second);
        // A failed configure leaves the mesh with nothing compiled.
        EXPECT_TRUE(mesh->GetCompiled().empty());
    }
}

TEST(MeshConfigure, CompilingBeforeAnyDeviceIsCurrentThrows)
{
    // A plain test with no fixture; clearing the current device makes the compile step fail.
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    boost::intrusive_ptr<FakeShader> shader(new FakeShader("Default", 0));
    AssetSets() = {MakeSet("", Triangle, TriangleIndices)};
    boost::intrusive_ptr<Mesh> mesh(new Mesh());
    mesh->SetId("Crate");
    const std::string message = ThrownMessage(
        [&] { Configure(*mesh, {{"Uri", UrlOf("Art/Crate.fakeart")}, {"DefaultShader", Id("Default")}}); });
    // Both the mesh name and the cause must appear in the message.
    EXPECT_NE(message.find("Mesh 'Crate'"), std::string::npos) << message;
    EXPECT_NE(message.find("no rendering device is current"), std::string::npos) << message;
}

TEST_F(MeshScene, MeshWithoutArtConfiguresAndDrawsNothing)
{
    // A Uri of "Null" gives the mesh no art: nothing compiles and its bounds are the empty box.
    auto mesh = Add<Mesh>({{"Parent", Id("Universe")},
                           {"Uri", UrlOf("Null")},
                           {"DefaultShader", Id("Default")}});
    EXPECT_TRUE(mesh->GetCompiled().empty());
    EXPECT_EQ(mesh->GetBounds(3, Matrix4x4<float>()), Box<float>());

    device->ClearCalls();
    Frame();
    // With nothing compiled, no fake object records an event and the device draws nothing after
    // its clear.
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(DrawsAfterClear().empty());
    // Its empty box stays empty in the world rather than growing to infinity.
    EXPECT_EQ(mesh->GetBounds(2, Translation(10.0f, 0.0f, 0.0f)), Box<float>());
}

TEST_F(MeshScene, BoxScaleScalesAboutTheMeshOriginAndKeepsTheLocalBox)
{
    AssetSets() = {MakeSet("", Square, SquareIndices)};
    auto mesh = Add<Mesh>({{"Uri", UrlOf("Art/Crate.fakeart")},
                           {"BBScale", boost::any(Vector3<float>(2.0f, 1.0f, -1.0f))}});
    const Box<float> local(1.0f, 0.0f, 0.0f, 3.0f, 1.0f, 2.0f);
    EXPECT_EQ(mesh->GetBounds(4, Matrix4x4<float>()), local);

    const Box<float> world = mesh->GetBounds(2, Translation(10.0f, 0.0f, 0.0f));
    // Scaling the local box by (2,1,-1) about the mesh origin gives x 2..6, y 0..1, z -2..0;
    // translating by 10 in x gives 12..16.
    EXPECT_EQ(world, Box<float>(12.0f, 0.0f, -2.0f, 16.0f, 1.0f, 0.0f));
    // Asking with 3 afterwards gives the world box just computed, while 4 still gives the unscaled
    // local box.
    EXPECT_EQ(mesh->GetBounds(3, Matrix4x4<float>()), world);
    EXPECT_EQ(mesh->GetBounds(4, Matrix4x4<float>()), local);
    // The vertex and triangle-index lists match the square's 4 points and 6 indices.
    EXPECT_EQ(mesh->GetVertices().size(), Square.size());
    EXPECT_EQ(mesh->GetTriangleVertices().size(), SquareIndices.size());
}

TEST(MeshPose, OutsideRenderingTransformCyclesThroughTheFrameInstances)
{
    boost::intrusive_ptr<Mesh> mesh(new Mesh());
    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<ICamera> camera;
    // Two instances, at x 1 and 2, are entered with a null camera.
    mesh->AddToSorter(camera, sorter, Translation(1.0f, 0.0f, 0.0f));
    mesh->AddToSorter(camera, sorter, Translation(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(sorter->GetEntries().size(), 2u);

    // The position is the first instance's translation.
    EXPECT_EQ(mesh->GetPosition(), Vector3<float>(1.0f, 0.0f, 0.0f));
    // Each GetTransform call moves to the next instance and wraps: 1, 2, then 1 again.
    EXPECT_FLOAT_EQ(TranslationOfMatrix(mesh->GetTransform()).x, 1.0f);
    EXPECT_FLOAT_EQ(TranslationOfMatrix(mesh->GetTransform()).x, 2.0f);
    EXPECT_FLOAT_EQ(TranslationOfMatrix(mesh->GetTransform()).x, 1.0f);

    // A new frame forgets the instances; the transform is what was answered last.
    mesh->Update(0.016f);
    EXPECT_FLOAT_EQ(TranslationOfMatrix(mesh->GetTransform()).x, 1.0f);
    mesh->SetPosition({4.0f, 5.0f, 6.0f});
    EXPECT_EQ(mesh->GetPosition(), Vector3<float>(4.0f, 5.0f, 6.0f));
}
