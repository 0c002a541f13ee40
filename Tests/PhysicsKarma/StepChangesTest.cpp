// What scene code may do to the world while it steps: release bodies from inside "Collision"
// handlers, and hold bodies still with "RemoveModel" while others hit them or push them.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/ModelMap.h"

#include <boost/any.hpp>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;
const Box<float> Ball(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
const Box<float> Slab(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f);

// A body whose "Collision" handler runs what the test gives it.
class HandlingBody : public Vl::PhysicsKarma::Body {
public:
    void InitializeMessageMap() override
    {
        AddMessageHandler("Collision", [this](const Identifier& sender, boost::any&) {
            if (onCollision) {
                onCollision(sender);
            }
        });
        Body::InitializeMessageMap();
    }
    std::function<void(const Identifier&)> onCollision;
};

class StepChangesTest : public PhysicsFixture {
protected:
    boost::intrusive_ptr<HandlingBody> Handling(const char* id, const char* drawable,
                                                Properties extra)
    {
        Properties properties = {{"Universe", Id("World")},
                                 {"Material", Id("Stone")},
                                 {"Model", Id(drawable)},
                                 {"Target", Id(drawable)}};
        properties.insert(properties.end(), extra.begin(), extra.end());
        auto body = MakeActor<HandlingBody>(id, properties);
        handling.push_back(body);
        return body;
    }
    // Drops the test's hold on a body: its last reference, so it is destroyed now.
    void Release(const std::string& id)
    {
        const auto named = [&id](const auto& b) { return b->GetId().GetText() == id; };
        handling.erase(std::remove_if(handling.begin(), handling.end(), named), handling.end());
        bodies.erase(std::remove_if(bodies.begin(), bodies.end(), named), bodies.end());
    }
    void Frames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Run(1, Step);
            for (std::size_t k = 0; k < handling.size(); ++k) {
                handling[k]->Update(Step);
            }
        }
    }
    std::vector<boost::intrusive_ptr<HandlingBody>> handling;
};

struct ReleaseCase {
    const char* name;
    // Which body the ball's handler releases when it hears from it.
    const char* released;
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReleaseInCollisionTest : public StepChangesTest,
                               public ::testing::WithParamInterface<ReleaseCase> {};

// A ball lands on a crate that rests on a static floor; when the ball's "Collision" handler
// first hears from the crate, it releases the crate or the floor. The step goes on without
// touching what was freed, the released body leaves the model map, and the world goes on
// without it: the ball ends on the floor, or falls with the crate.
TEST_P(ReleaseInCollisionTest, StepGoesOnWithoutTheReleasedBody)
{
    Drawable("Floor", Slab, 0.0f, 0.0f, 0.0f);
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Drawable("Crate", Crate, 0.0f, 1.0f, 0.0f);
    Handling("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    auto ball = Drawable("Ball", Ball, 0.0f, 3.0f, 0.0f);
    auto handler = Handling("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    const std::string released = GetParam().released;
    _McdModel* releasedModel = nullptr;
    for (const auto& entry : Vl::PhysicsKarma::GetModelMap()) {
        if (entry.second.GetText() == released) {
            releasedModel = entry.first;
        }
    }
    ASSERT_NE(releasedModel, nullptr);
    bool done = false;
    handler->onCollision = [&](const Identifier& sender) {
        if (!done && sender.GetText() == "CrateBody") {
            done = true;
            Release(released);
        }
    };
    handler.reset();
    Frames(90);
    EXPECT_TRUE(done);
    EXPECT_EQ(Vl::PhysicsKarma::GetModelMap().count(releasedModel), 0u);
    const float ballY = ball->transform(3, 1);
    if (released == "CrateBody") {
        EXPECT_NEAR(ballY, 0.5f, 0.05f);
    } else {
        EXPECT_LT(ballY, -10.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, ReleaseInCollisionTest,
                         ::testing::Values(ReleaseCase{"TheCrateItLandsOn", "CrateBody"},
                                           ReleaseCase{"TheStaticFloor", "FloorBody"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ball releases itself from its own handler while it rests on the crate: the crate stays.
TEST_F(StepChangesTest, BodyReleasingItselfInItsHandler)
{
    Drawable("Floor", Slab, 0.0f, 0.0f, 0.0f);
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto crate = Drawable("Crate", Crate, 0.0f, 1.0f, 0.0f);
    MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    Drawable("Ball", Ball, 0.0f, 2.6f, 0.0f);
    auto handler = Handling("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    int heard = 0;
    handler->onCollision = [&](const Identifier& sender) {
        if (sender.GetText() == "CrateBody" && ++heard == 10) {
            Release("BallBody");
        }
    };
    handler.reset();
    Frames(60);
    EXPECT_EQ(heard, 10);
    EXPECT_TRUE(handling.empty());
    EXPECT_NEAR(crate->transform(3, 1), 1.0f, 0.02f);
}

// A crate hung at y 3 with "RemoveModel" is hit by a ball: it stays exactly where it hangs,
// unturned, while the ball bounces off. After "InsertModel" it falls from there.
TEST_F(StepChangesTest, DisabledBodyIsNotMovedByWhatHitsIt)
{
    auto crate = Drawable("Crate", Crate, 0.0f, 3.0f, 0.0f);
    auto hung = MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    boost::any none;
    hung->SendMsg(Identifier("Test"), "RemoveModel", none);
    Drawable("Ball", Ball, -3.0f, 3.0f, 0.0f);
    auto thrown = MakeBody("BallBody", "Ball", {{"GeometryType", std::string("Sphere")}});
    MdtBodySetLinearVelocity(thrown->GetKitBody(), 12.0f, 0.0f, 0.0f);
    Frames(30);
    EXPECT_FALSE(hung->collisions.empty());
    float p[3];
    MdtBodyGetPosition(hung->GetKitBody(), p);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[1], 3.0f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    float spin[3];
    MdtBodyGetAngularVelocity(hung->GetKitBody(), spin);
    EXPECT_EQ(spin[0] * spin[0] + spin[1] * spin[1] + spin[2] * spin[2], 0.0f);
    float v[3];
    MdtBodyGetLinearVelocity(thrown->GetKitBody(), v);
    EXPECT_LT(v[0], 0.1f) << "the held crate stops the ball";

    hung->SendMsg(Identifier("Test"), "InsertModel", none);
    Frames(10);
    const float fall = 9.81f * Step * Step * 55.0f;
    EXPECT_NEAR(crate->transform(3, 1), 3.0f - fall, 0.02f);
    EXPECT_NEAR(crate->transform(3, 0), 0.0f, 1e-4f);
}

// Pushes and twists sent to a crate while "RemoveModel" holds it are lost with the steps they
// were sent for: after "InsertModel" it falls from where it hangs as a crate never pushed does.
// (They were kept and all given at once, flinging a hung crate tens of metres up.)
TEST_F(StepChangesTest, ForcesSentToADisabledBodyAreNotKeptForLater)
{
    Drawable("Crate", Crate, 0.0f, 3.0f, 0.0f);
    auto hung = MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    boost::any none;
    hung->SendMsg(Identifier("Test"), "RemoveModel", none);
    for (int i = 0; i < 10; ++i) {
        boost::any up = Vector3<float>(0.0f, 1000.0f, 0.0f);
        boost::any twist = Vector3<float>(0.0f, 0.0f, 1000.0f);
        hung->SendMsg(Identifier("Test"), "ApplyForce", up);
        hung->SendMsg(Identifier("Test"), "ApplyTorque", twist);
        Frames(1);
    }
    hung->SendMsg(Identifier("Test"), "InsertModel", none);
    Frames(10);
    float p[3];
    MdtBodyGetPosition(hung->GetKitBody(), p);
    EXPECT_NEAR(p[1], 3.0f - 9.81f * Step * Step * 55.0f, 0.02f);
    float spin[3];
    MdtBodyGetAngularVelocity(hung->GetKitBody(), spin);
    EXPECT_LT(spin[0] * spin[0] + spin[1] * spin[1] + spin[2] * spin[2], 1e-6f);
}

} // namespace
} // namespace PhysicsTest
