// The sensor leaf: its box, the geometry built from it and the corner setters.

#include "Orrel/Dag/Leafs/Sensor.h"

#include "Dag/Leafs/LeafActors.h"

#include <gtest/gtest.h>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Sensor;

namespace {

// Box from the origin to (1, 2, 3), given as the Min and Max properties.
boost::intrusive_ptr<Sensor> MakeSensor()
{
    return Make<Sensor>({{"Min", boost::any(Vector3<float>(0.0f, 0.0f, 0.0f))},
                         {"Max", boost::any(Vector3<float>(1.0f, 2.0f, 3.0f))}});
}

} // namespace

TEST(SensorTest, OffersEightCornersAndTwelveTrianglesOfItsBox)
{
    boost::intrusive_ptr<Sensor> sensor = MakeSensor();
    // The bounds expected from the Min and Max given above.
    const Box<float> box(0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f);

    const auto& corners = sensor->GetVertices();
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_EQ(corners.front(), Vector3<float>(0.0f, 0.0f, 0.0f));
    // Corner 7 has all three bits set, so it takes the maximum of every axis.
    EXPECT_EQ(corners.back(), Vector3<float>(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(corners[1], Vector3<float>(1.0f, 0.0f, 0.0f)) << "bit 0 selects the maximum x";
    EXPECT_EQ(corners[4], Vector3<float>(0.0f, 0.0f, 3.0f)) << "bit 2 selects the maximum z";

    const auto& triangles = sensor->GetTriangleVertices();
    ASSERT_EQ(triangles.size(), 36u);
    int indices[36];
    // Fills 36 corner indices, three for each of the 12 triangles; each triangle vertex must be
    // the corner at that index.
    Box<float>::GetTriangleIndices(indices);
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(triangles[std::size_t(i)], corners[std::size_t(indices[i])]) << "vertex " << i;
    }

    // Every bounds type from 1 to 4 is offered.
    for (int type = 1; type <= 4; ++type) {
        EXPECT_TRUE(sensor->HasBounds(type));
        // The translation by 9 on each axis is ignored: the bounds stay the sensor's own box.
        EXPECT_EQ(sensor->GetBounds(type, Translation(9.0f, 9.0f, 9.0f)), box) << "untransformed";
    }
}

TEST(SensorTest, CornerSettersMoveTheBoundsButNotTheGeometry)
{
    boost::intrusive_ptr<Sensor> sensor = MakeSensor();
    // SetPosition moves the minimum corner and SetDirection the maximum, so the bounds become (-1,
    // -1, -1) to (5, 5, 5).
    sensor->SetPosition({-1.0f, -1.0f, -1.0f});
    sensor->SetDirection({5.0f, 5.0f, 5.0f});
    EXPECT_EQ(sensor->GetBounds(2, Matrix4x4<float>()), Box<float>(-1.0f, -1.0f, -1.0f, 5.0f, 5.0f, 5.0f));
    EXPECT_EQ(sensor->GetPosition(), Vector3<float>(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(sensor->GetDirection(), Vector3<float>(0.0f, 0.0f, 0.0f)) << "the direction is not a corner";
    // The vertices still hold the box from construction: the setters do not rebuild them.
    EXPECT_EQ(sensor->GetVertices().back(), Vector3<float>(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(sensor->GetTriangleVertices().size(), 36u);

    // A rotation zeroes the position and leaves the box as it is.
    Quaternion<float> quarter;
    // A quarter turn about y, in radians.
    quarter.FromAxisAngle(1.5707964f, Vector3<float>(0.0f, 1.0f, 0.0f));
    sensor->SetRotation(quarter);
    EXPECT_EQ(sensor->GetPosition(), Vector3<float>(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(sensor->GetBounds(2, Matrix4x4<float>()), Box<float>(-1.0f, -1.0f, -1.0f, 5.0f, 5.0f, 5.0f));
}

TEST(SensorTest, NeverEntersTheSorter)
{
    boost::intrusive_ptr<Sensor> sensor = MakeSensor();
    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<ICamera> camera(new TestCamera());
    // Called with an identity-free default matrix and a test camera; the sensor adds nothing.
    sensor->AddToSorter(camera, sorter, Matrix4x4<float>());
    EXPECT_TRUE(sorter->GetEntries().empty());
    EXPECT_TRUE(sensor->IsAuxiliary());
}

TEST(SensorTest, WithoutCornersKeepsTheEmptyBox)
{
    // No Min or Max given.
    boost::intrusive_ptr<Sensor> sensor = Make<Sensor>({});
    EXPECT_EQ(sensor->GetBounds(2, Matrix4x4<float>()), Box<float>());
    // Eight corners are still built, from the empty box.
    EXPECT_EQ(sensor->GetVertices().size(), 8u);
}
