/*
 * Tests the shader combiner on the recording device. Configuring a combiner from "Shader" children
 * resolves each id to a shader actor, merges their requirements and descriptions, and builds one
 * technique. Binding that technique against the fixture's tetrahedron asset yields a
 * CombinerCompiled that holds one compiled object per listed shader and passes Apply, Draw and
 * Submit on to them. The tests cover lowered device caps, bucket order, combiners that list each
 * other, and a combiner listed before it is configured. Each test first configures the shaders it
 * names and then the combiners that list them.
 */
#include "Shaders/ShadersFixture.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/CombinerCompiled.h"
#include "Orrel/Shader/Shaders/DefaultCompiled.h"
#include "Orrel/Shader/Shaders/ShaderCombiner.h"
#include "Orrel/Shader/Shaders/SkyCompiled.h"
#include "Orrel/Shader/Shaders/SkyShader.h"

#include <boost/make_shared.hpp>

using namespace ShadersTest;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::ShaderCombiner;
using Vl::Orrel::Shader::Shaders::SkyShader;

namespace {

// A universe, two program pairs ("FP"/"VP" and "FP2"/"VP2") and default shaders "A" and "B"
// over them; combiners are configured from "Shader" children as a document gives them.
struct ShaderCombinerTest : ShadersFixture {
    // Kept in creation order, so programs[1] is the "VP" program that shader A's first layer is
    // checked against.
    std::vector<boost::intrusive_ptr<FileProgram>> programs;
    boost::intrusive_ptr<DefaultShader> a;
    boost::intrusive_ptr<DefaultShader> b;
    // Every Bind compiles against this set; the sky test adds texture coordinates to it first.
    boost::shared_ptr<VariableSet> asset = CompileTesting::MeshSet(CompileTesting::Tetrahedron());

    ShaderCombinerTest()
    {
        MakeUniverse();
        // Both vertex texts ("// vertex" and "// vertex 2") contain the marker, so both vertex
        // programs compile with a float3 position input.
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)});
        programs = {MakeFileProgram("FP", "CGFRAGMENT", "// fragment"),
                    MakeFileProgram("VP", "CGVERTEX", "// vertex"),
                    MakeFileProgram("FP2", "CGFRAGMENT", "// fragment 2"),
                    MakeFileProgram("VP2", "CGVERTEX", "// vertex 2")};
        // A and B name "Universe" by default, the universe made just above.
        a = MakeShader("A", "FP", "VP");
        b = MakeShader("B", "FP2", "VP2");
    }

    static boost::intrusive_ptr<ShaderCombiner> MakeCombiner(const char* id,
                                                             const std::vector<std::string>& shaders)
    {
        // No properties are set: a combiner's content comes only from the chunk's "Shader"
        // children, taken in list order.
        boost::intrusive_ptr<ShaderCombiner> combiner(new ShaderCombiner());
        combiner->SetId(id);
        auto chunk = Vl::Core::Data::Chunk::Create("ShaderCombiner");
        for (const std::string& shader : shaders) {
            chunk->Add(Vl::Core::Data::Chunk::Create("Shader", shader));
        }
        combiner->Configure(chunk, false);
        return combiner;
    }

    boost::intrusive_ptr<ICompiled> Bind(const boost::intrusive_ptr<ShaderCombiner>& combiner)
    {
        // at(0) throws std::out_of_range if the combiner built no technique.
        return combiner->GetTechniques().at(0)->Bind(asset, deviceRef);
    }

    void LowerProgramLevels()
    {
        // Only the pixel shader level is changed; every other capability keeps its default value.
        auto caps = RecordingDevice::DefaultCaps();
        caps.PixelShaderLevel = 0;
        device->SetCaps(caps);
    }
};

} // namespace

// Unusable children (no actor, an actor that is no shader, the combiner itself) are skipped;
// each shader's requirements go in front of those before it.
TEST_F(ShaderCombinerTest, ConfigurationGathersTheNamedShaders)
{
    // Traced: "A" resolves, "Nobody" has no actor, "Universe" is no shader, "Combiner" is the
    // combiner itself, and "B" resolves, which leaves 2 shaders.
    auto combiner = MakeCombiner("Combiner", {"A", "Nobody", "Universe", "Combiner", "B"});
    ASSERT_EQ(combiner->GetShaders().size(), 2u);
    EXPECT_EQ(combiner->GetShaders()[0].get(), static_cast<IShader*>(a.get()));
    EXPECT_EQ(combiner->GetShaders()[1].get(), static_cast<IShader*>(b.get()));
    EXPECT_EQ(combiner->GetDescription(),
              "Combines the effects of several shaders in the frame buffer using alpha blending: "
              "\n Default shader, based on vertex/fragment programs."
              "\n Default shader, based on vertex/fragment programs.");

    // B comes first and A after it, because each later shader goes in front of the earlier ones.
    std::vector<Vl::Orrel::Shader::VariableDesc> expected = b->GetRequirements();
    expected.insert(expected.end(), a->GetRequirements().begin(), a->GetRequirements().end());
    ASSERT_EQ(combiner->GetRequirements().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(combiner->GetRequirements()[i].Name, expected[i].Name);
    }
    ASSERT_EQ(combiner->GetTechniques().size(), 1u);

    auto reloaded = Vl::Core::Data::Chunk::Create("ShaderCombiner");
    reloaded->Add(Vl::Core::Data::Chunk::Create("Shader", "A"));
    // Configuring again with true and only "A" leaves the earlier shaders and technique as they
    // were.
    combiner->Configure(reloaded, true);
    EXPECT_EQ(combiner->GetShaders().size(), 2u);
    EXPECT_EQ(combiner->GetTechniques().size(), 1u);
}

TEST_F(ShaderCombinerTest, SupportNeedsATechniqueOfEveryShader)
{
    // With no shaders there is no technique to check, so the combiner is supported under any caps.
    boost::intrusive_ptr<ShaderCombiner> none = MakeCombiner("None", {});
    boost::intrusive_ptr<ShaderCombiner> programs = MakeCombiner("Programs", {"A", "B"});
    EXPECT_TRUE(none->GetTechniques()[0]->IsSupported(deviceRef));
    EXPECT_TRUE(programs->GetTechniques()[0]->IsSupported(deviceRef));

    // After this, the program shaders' techniques stop being supported, so "Programs" loses
    // support while "None" keeps it.
    LowerProgramLevels();
    EXPECT_TRUE(none->GetTechniques()[0]->IsSupported(deviceRef));
    EXPECT_FALSE(programs->GetTechniques()[0]->IsSupported(deviceRef));
    try {
        // Binding an unsupported combiner throws instead of returning null.
        Bind(programs);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to compile shader technique for shader combiner.");
        EXPECT_EQ(e.GetFile(), "Orrel\\Shader\\Shaders\\ShaderCombiner");
        EXPECT_EQ(e.GetLine(), 147);
    }
}

// One compiled object per listed shader (the same one twice when listed twice), submitted in
// list order; equal keys are drawn last-added first, and a combined sky (key 1) before all.
TEST_F(ShaderCombinerTest, EachCombinedObjectEntersTheBucketByItself)
{
    // The id lets the combiner find the sky by "Sky", and configuring the sky is needed before it
    // can be listed.
    boost::intrusive_ptr<SkyShader> sky(new SkyShader());
    sky->SetId("Sky");
    auto skyChunk = Vl::Core::Data::Chunk::Create("SkyShader");
    sky->Configure(skyChunk, false);
    // Four coordinates, one per tetrahedron vertex, because the sky layer is compiled over the
    // same asset.
    asset->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexTexCoordDesc(0),
                                            std::vector<CompileTesting::Vec2>(4)));

    auto combiner = MakeCombiner("Combiner", {"A", "B", "Sky", "A"});
    auto compiled = Bind(combiner);
    auto* combined = dynamic_cast<CombinerCompiled*>(compiled.get());
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->GetCompiled().size(), 4u);
    auto* firstLayer = dynamic_cast<DefaultCompiled*>(combined->GetCompiled()[0].get());
    ASSERT_TRUE(firstLayer);
    EXPECT_EQ(firstLayer->GetPrograms().vertex, programs[1]->GetProgram());
    EXPECT_TRUE(dynamic_cast<SkyCompiled*>(combined->GetCompiled()[2].get()));
    // Listing "A" twice gives two separate compiled objects, not one shared object.
    EXPECT_NE(combined->GetCompiled()[0], combined->GetCompiled()[3]);
    // The combiner's own key is 0; only its layers carry their own keys into the bucket.
    EXPECT_EQ(compiled->GetSortKey(), 0);

    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();
    // This single call adds four entries, one per layer, each with the same instance set.
    compiled->Submit(bucket, mesh, camera, sorter, instance);

    std::vector<const ICompiled*> drawOrder;
    const auto& entries = bucket->GetEntries();
    // Reverse iteration gives draw order: sky (key 1) first, then the key-0 layers from the last
    // added (second A) back to the first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        drawOrder.push_back(it->second.compiled.get());
        EXPECT_EQ(it->second.variables, instance);
    }
    const auto& parts = combined->GetCompiled();
    EXPECT_EQ(drawOrder, (std::vector<const ICompiled*>{parts[2].get(), parts[3].get(),
                                                         parts[1].get(), parts[0].get()}));
}

TEST_F(ShaderCombinerTest, CompiledObjectPassesCallsOnInOrderAndDrawsNothingItself)
{
    std::vector<DagTest::DrawEvent> events;
    boost::intrusive_ptr<ICompiled> first(new DagTest::TestCompiled(1, 0, &events));
    boost::intrusive_ptr<ICompiled> second(new DagTest::TestCompiled(2, 0, &events));
    // The null entry is skipped, so only the two test objects record events.
    boost::intrusive_ptr<ICompiled> compiled(new CombinerCompiled({first, nullptr, second}));

    auto instance = boost::make_shared<VariableSet>();
    // The set given to Apply reaches the layers and shows up in their draw events.
    compiled->Apply(instance);
    device->ClearCalls();
    compiled->Draw(deviceRef);
    // The counted device draws are 0 because the layers are test objects that record events
    // without calling the device.
    EXPECT_EQ(device->CountCalls(DeviceMethod::Draw), 0u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].tag, 1);
    EXPECT_EQ(events[1].tag, 2);
    EXPECT_EQ(events[0].set, instance.get());
}

// A combiner that would end up inside itself is left out of the cycle, as one that lists
// itself is: "First" lists "Third", which combines "Second", which combines "First" and "A".
// "First" takes the cycle's other shader ("A") in place of "Third", then "B", with one warning
// naming both; no cycle forms, so every combiner binds and is released.
TEST_F(ShaderCombinerTest, CombinersListingEachOtherDrawWhatASelfListDraws)
{
    // Created and named but not configured yet, so "Second" can list "First" by id before "First"
    // resolves its own list.
    boost::intrusive_ptr<ShaderCombiner> first(new ShaderCombiner());
    first->SetId("First");
    auto second = MakeCombiner("Second", {"First", "A"});
    auto third = MakeCombiner("Third", {"Second"});
    auto chunk = Vl::Core::Data::Chunk::Create("ShaderCombiner");
    chunk->Add(Vl::Core::Data::Chunk::Create("Shader", "Third"));
    chunk->Add(Vl::Core::Data::Chunk::Create("Shader", "B"));
    // The capture starts before Configure so that the cycle warning is recorded.
    Vl::Core::Debug::LogCapture log;
    first->Configure(chunk, false);

    ASSERT_EQ(first->GetShaders().size(), 2u);
    EXPECT_EQ(first->GetShaders()[0].get(), static_cast<IShader*>(a.get()));
    EXPECT_EQ(first->GetShaders()[1].get(), static_cast<IShader*>(b.get()));
    EXPECT_EQ(log.GetMessages(),
              std::vector<std::string>{"Warning: shader combiner 'First' lists 'Third', which combines 'First' in "
                                       "turn; 'First' is left out of that cycle and the other shaders of 'Third' "
                                       "are combined in its place."});
    // The two layers are A and B, with nothing from Third or Second.
    EXPECT_EQ(dynamic_cast<CombinerCompiled&>(*Bind(first)).GetCompiled().size(), 2u);

    // Third stays supported because First's list no longer leads back into the cycle.
    EXPECT_TRUE(third->GetTechniques()[0]->IsSupported(deviceRef));
    auto compiled = Bind(third);
    auto& outer = dynamic_cast<CombinerCompiled&>(*compiled);
    ASSERT_EQ(outer.GetCompiled().size(), 1u);
    auto& inner = dynamic_cast<CombinerCompiled&>(*outer.GetCompiled()[0]);
    ASSERT_EQ(inner.GetCompiled().size(), 2u); // First (over B) and A
}

// A combiner configured before the combiner it lists (written later, or in a cycle) answers the
// full requirements and description of that one once it is configured: its technique too.
TEST_F(ShaderCombinerTest, ACombinerListedBeforeItIsConfiguredCountsInFull)
{
    // "Later" exists only by id when "Front" is configured, so Front's requirements start out
    // empty.
    boost::intrusive_ptr<ShaderCombiner> later(new ShaderCombiner());
    later->SetId("Later");
    auto front = MakeCombiner("Front", {"Later"});
    EXPECT_TRUE(front->GetRequirements().empty());
    auto chunk = Vl::Core::Data::Chunk::Create("ShaderCombiner");
    chunk->Add(Vl::Core::Data::Chunk::Create("Shader", "B"));
    // Only now does "Later" take B; Front's answers below change without Front being configured
    // again.
    later->Configure(chunk, false);

    const std::vector<Vl::Orrel::Shader::VariableDesc>& expected = b->GetRequirements();
    ASSERT_FALSE(expected.empty());
    // The combiner's requirements and its technique's requirements are both checked against B's.
    for (const auto& requirements :
         {front->GetRequirements(), front->GetTechniques().at(0)->GetRequirements()}) {
        ASSERT_EQ(requirements.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(requirements[i].Name, expected[i].Name);
        }
    }
    // The description nests: Front's heading, then Later's heading, then B's description line.
    EXPECT_EQ(front->GetDescription(),
              "Combines the effects of several shaders in the frame buffer using alpha blending: "
              "\n Combines the effects of several shaders in the frame buffer using alpha blending: "
              "\n Default shader, based on vertex/fragment programs.");
}
