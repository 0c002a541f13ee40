// The particle-system leaf: its one compiled particle array, and how it is drawn in the frame.

#include "Dag/Leafs/MeshScene.h"

#include "Orrel/Dag/Leafs/ParticleSystem.h"
#include "Orrel/Shader/Variable.h"

#include "Core/Debug/Exception.h"

using namespace MeshTest;
using Vl::Orrel::Dag::Leafs::ParticleSystem;

// A MeshScene run once for each MaxParticles value given by the instantiation.
class ParticleCount : public MeshScene, public ::testing::WithParamInterface<int> {};

TEST_P(ParticleCount, CompiledOnceWithThatManyZeroPositions)
{
    const int count = GetParam();
    // The count goes in as an int inside boost::any, next to a DefaultShader that names the
    // "Default" actor.
    auto system = Add<ParticleSystem>({{"DefaultShader", Id("Default")},
                                       {"MaxParticles", boost::any(count)}});
    ASSERT_TRUE(system->GetCompiled());
    // Exactly one bound set: the system compiles one array holding every particle, not one per
    // particle.
    ASSERT_EQ(BoundSets().size(), 1u);
    const auto& set = BoundSets()[0];
    ASSERT_EQ(set->GetVariableCount(), 1u);
    // dynamic_cast yields null when the variable is not an array of Vector3<float>, so the
    // ASSERT_NE below checks the element type as well as presence.
    auto* positions =
        dynamic_cast<Vl::Orrel::Shader::Variable<Vector3<float>>*>(set->GetVariable(0u).get());
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->GetDescription().Name, "VertexPosition");
    // For a count of 0 the size is 0 and the loop never runs, so that case only checks that an
    // empty array still compiles.
    ASSERT_EQ(positions->GetSize(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(positions->GetElements()[i], Vector3<float>(0.0f, 0.0f, 0.0f)) << i;
    }
}

// 0 is the empty edge, and 7 and 100 are a small and a larger count.
INSTANTIATE_TEST_SUITE_P(Counts, ParticleCount, ::testing::Values(0, 7, 100));

TEST_F(MeshScene, ParticleSystemWithoutShaderOrWithNegativeCountThrows)
{
    // Each case pairs the properties with the full message expected; the "Missing" and "Null" ids
    // draw the same message, and 2147483647 is the largest int.
    const std::vector<std::pair<Properties, std::string>> cases{
        {{{"DefaultShader", Id("Missing")}},
         "Particle system 'Sparks': \"DefaultShader\" 'Missing' names no actor offering a shader"},
        {{{"DefaultShader", Id("Null")}},
         "Particle system 'Sparks': \"DefaultShader\" 'Null' names no actor offering a shader"},
        {{{"DefaultShader", Id("Default")}, {"MaxParticles", boost::any(-1)}},
         "Particle system 'Sparks': \"MaxParticles\" is -1; it must be 0 or more"},
        // Refused before 2^31 positions are allocated and zero-filled.
        {{{"DefaultShader", Id("Default")}, {"MaxParticles", boost::any(2147483647)}},
         "Particle system 'Sparks': \"MaxParticles\" is 2147483647; the device takes at most "
         "1048575 vertices in one buffer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        // A fresh system per case, so state left by a refused case cannot reach the next; its id
        // "Sparks" begins each message.
        boost::intrusive_ptr<ParticleSystem> system(new ParticleSystem());
        system->SetId("Sparks");
        try {
            Configure(*system, c.first);
            // Reached only when Configure returns instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            // Only Vl::Core::Debug::Exception is caught; any other exception type leaves the loop
            // and fails the test.
            EXPECT_EQ(std::string(e.what()), c.second);
        }
        // A refused configuration leaves nothing compiled and binds no set.
        EXPECT_FALSE(system->GetCompiled());
        EXPECT_TRUE(BoundSets().empty());
    }
}

TEST_F(MeshScene, ParticleSystemIsDrawnWhereItsGroupPlacesIt)
{
    AddGroup("Emitter", {10.0f, 0.0f, 0.0f});
    auto system = Add<ParticleSystem>({{"Parent", Id("Emitter")}, {"DefaultShader", Id("Default")}});

    // Under the group alone, at the group's place rather than the world origin.
    Frame();
    std::vector<Event> applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    // The one Apply event carries the world matrix; its translation is the group's (10, 0, 0).
    EXPECT_EQ(TranslationOfMatrix(applies[0].world), Vector3<float>(10.0f, 0.0f, 0.0f));

    // Its own pose is relative to the group.
    system->SetPosition({1.0f, 2.0f, 3.0f});
    // Cleared so that each frame's Apply count covers that frame alone.
    Events().clear();
    Frame();
    applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    // The two translations add: group (10, 0, 0) plus own (1, 2, 3) gives (11, 2, 3).
    EXPECT_EQ(TranslationOfMatrix(applies[0].world), Vector3<float>(11.0f, 2.0f, 3.0f));

    // An inactive system stays out of the sorter and is not drawn.
    system->SetActive(false);
    Events().clear();
    Frame();
    // No events of any kind, not only no Apply.
    EXPECT_TRUE(Events().empty());
}

TEST_F(MeshScene, ParticleFrameSetDropsLightValuesOfAGoneLight)
{
    // A light under the universe, so the particle frame set carries its values and Apply reports
    // lit.
    auto light = Add<Vl::Orrel::Dag::Leafs::Light>({{"Parent", Id("Universe")}});
    Add<ParticleSystem>({{"Parent", Id("Universe")}, {"DefaultShader", Id("Default")}});

    Frame();
    std::vector<Event> applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_TRUE(applies[0].lit);

    // With the light inactive, the next frame's set must not keep the values it had.
    light->Activate(false);
    Events().clear();
    Frame();
    applies = EventsOf("Apply");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_FALSE(applies[0].lit);
}
