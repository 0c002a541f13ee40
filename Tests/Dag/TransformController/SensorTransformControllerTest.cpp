// The sensor transform controller: corner moves by held keys on a sensor and the corner text on
// the clipboard.

#include "Orrel/Dag/TransformController/SensorTransformController.h"

#include "Dag/TransformController/ControllerActors.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Gui/Clipboard.h"
#include "Orrel/Dag/Leafs/Sensor.h"

#include <boost/format.hpp>
#include <gtest/gtest.h>

using namespace ControllerTest;
using Vl::Orrel::Dag::Leafs::Sensor;
using Vl::Orrel::Dag::TransformControllers::SensorTransformController;

namespace {

// The key that copies the corner text to the clipboard while it is held.
constexpr int KeyInsert = 79;

// The fixture holds the sensor so that the box can be read back after each update.
struct SensorControllerFixture : ::testing::Test {
    boost::intrusive_ptr<Sensor> sensor;

    // A unit-box sensor, findable as "Sensor".
    void MakeSensor()
    {
        // The unit box, from (0, 0, 0) to (1, 1, 1), gives the corner moves below round numbers.
        sensor = Make<Sensor>({{"Min", boost::any(Vector3<float>(0.0f, 0.0f, 0.0f))},
                               {"Max", boost::any(Vector3<float>(1.0f, 1.0f, 1.0f))}});
        sensor->SetId("Sensor");
    }

    // The box is read back through GetBounds with an identity matrix, and the tests compare it
    // with the controller's own corners.
    const Box<float>& SensorBox() { return sensor->GetBounds(3, Matrix4x4<float>()); }

    // Held keys live in the process-wide input state, so they are all released after each test,
    // including one that fails mid-way.
    void TearDown() override { Vl::Core::Io::InputState::ReleaseAll(); }
};

} // namespace

TEST_F(SensorControllerFixture, EachKeyMovesOneCornerOnOneAxis)
{
    struct Case {
        int key;
        Vector3<float> min;
        Vector3<float> max;
    };
    // Speed 1 for 0.25 seconds on the box (0, 0, 0) to (1, 1, 1).
    const Case cases[] = {
        {20, {0, 0, 0.25f}, {1, 1, 1}},  {19, {0, 0, -0.25f}, {1, 1, 1}},
        {34, {-0.25f, 0, 0}, {1, 1, 1}}, {21, {0.25f, 0, 0}, {1, 1, 1}},
        {38, {0, 0.25f, 0}, {1, 1, 1}},  {33, {0, -0.25f, 0}, {1, 1, 1}},
        {40, {0, 0, 0}, {1, 1, 1.25f}},  {23, {0, 0, 0}, {1, 1, 0.75f}},
        {22, {0, 0, 0}, {0.75f, 1, 1}},  {25, {0, 0, 0}, {1.25f, 1, 1}},
        {35, {0, 0, 0}, {1, 1.25f, 1}},  {36, {0, 0, 0}, {1, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        // A fresh sensor is made for each case, because every update changes the box for good.
        MakeSensor();
        auto controller = Make<SensorTransformController>(
            {{"Target", Id("Sensor")}, {"Speed", boost::any(1.0f)}});
        HeldKeys held{c.key};
        controller->Update(0.25f);
        EXPECT_TRUE(VectorNear(SensorBox().min, c.min)) << "key " << c.key;
        EXPECT_TRUE(VectorNear(SensorBox().max, c.max)) << "key " << c.key;
        // The controller's own corners must match the sensor's box after the move.
        EXPECT_TRUE(VectorNear(controller->GetMinimum(), c.min)) << "key " << c.key;
        EXPECT_TRUE(VectorNear(controller->GetMaximum(), c.max)) << "key " << c.key;
    }
}

TEST_F(SensorControllerFixture, CornersMayCrossAndInsertCopiesTheirText)
{
    MakeSensor();
    Vl::Core::Debug::LogCapture log;
    auto controller = Make<SensorTransformController>({{"Target", Id("Sensor")}});
    EXPECT_TRUE(log.Contains(1, "Set target for sensortransformcontroller"));
    HeldKeys held{20, KeyInsert}; // minimum z forward at the default speed
    // Three updates of 0.5 seconds add up to 1.5 seconds of travel.
    for (int i = 0; i < 3; ++i) {
        controller->Update(0.5f);
    }
    // Nothing clamps the minimum at the maximum: min z is expected at 1.5 × DefaultSpeed, whatever
    // that comes to.
    const float z = 1.5f * Vl::Orrel::Dag::TransformControllers::DefaultSpeed;
    EXPECT_NEAR(SensorBox().min.z, z, 1e-5f);
    // While Insert is held, each update writes both corners as semicolon-separated components.
    // boost::format's %1% prints z the way a stream would, so the expected text follows the same
    // formatting.
    EXPECT_EQ(Vl::Core::Gui::GetClipboardText(),
              (boost::format("<Min>0;0;%1%</Min>\n<Max>1;1;1</Max>") % z).str());
}

TEST_F(SensorControllerFixture, InsertCopiesFractionalCornersExactly)
{
    MakeSensor();
    auto controller = Make<SensorTransformController>(
        {{"Target", Id("Sensor")}, {"Speed", boost::any(1.0f)}});
    // Key 40 raises max z and key 34 lowers min x, by 0.25 each, in the same update as the copy.
    HeldKeys held{40, 34, KeyInsert};
    controller->Update(0.25f);
    // The fractions appear as written, -0.25 and 1.25, with no padding or trailing zeros.
    EXPECT_EQ(Vl::Core::Gui::GetClipboardText(), "<Min>-0.25;0;0</Min>\n<Max>1;1;1.25</Max>");
}

TEST_F(SensorControllerFixture, WithoutADrawableTargetKeysMoveNothing)
{
    MakeSensor();
    boost::intrusive_ptr<Vl::Core::Engine::Actor> plain(new Vl::Core::Engine::Actor());
    plain->SetId("Plain");
    Vl::Core::Debug::LogCapture log;
    // As with the path controller, a non-drawable target resolves to null and logs nothing.
    auto controller = Make<SensorTransformController>({{"Target", Id("Plain")}});
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_TRUE(log.GetEntries().empty());
    HeldKeys held{20, 40, KeyInsert};
    controller->Update(1.0f);
    // The sensor is never bound, so its box stays the unit box.
    EXPECT_TRUE(VectorNear(SensorBox().max, {1, 1, 1}));
    // Insert still copies, but the controller's corners were never read from a sensor and stay at
    // zero.
    EXPECT_EQ(Vl::Core::Gui::GetClipboardText(), "<Min>0;0;0</Min>\n<Max>0;0;0</Max>");
}
