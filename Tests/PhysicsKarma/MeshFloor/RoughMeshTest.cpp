// Bodies landing on a floor mesh a few millimetres uneven land flat and in place.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// Convex hull logs (twelve-sided prisms 2 m long and 0.5 m across) dropped flat from 3 m onto a
// floor mesh of 40 cm cells whose corners lie up to 3 mm above or below its level land on it and
// lie where they land. Landing at a quarter of a metre a step, they touch the uneven mesh at
// once, where the step's contacts found nothing: they were let sink to their axis, rolled off,
// and some fell through.
TEST_F(MeshFloorTest, HullLogsLandOnARoughMesh)
{
    RoughFloor();
    std::vector<boost::intrusive_ptr<ShapeDrawable>> logs;
    const float placed[][2] = {{-14.89f, -7.7f}, {-9.52f, -7.7f}, {-4.15f, -7.7f},
                               {1.22f, -7.7f},   {6.59f, -7.7f},  {11.96f, -7.7f},
                               {-12.3f, 4.1f},   {-3.7f, 5.3f},   {8.8f, 3.9f}};
    for (const auto& p : placed) {
        const std::string id = "Log" + std::to_string(logs.size());
        auto log = Drawable(id.c_str(), Box<float>(-1.0f, -0.25f, -0.25f, 1.0f, 0.25f, 0.25f), p[0],
                            3.25f, p[1]);
        log->vertices = HullLogCorners();
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("ConvexMesh")}});
        logs.push_back(log);
    }
    Rough(0.6f);
    std::vector<float> lowest(logs.size(), 10.0f);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            lowest[i] = std::min(lowest[i], Height(*logs[i]));
        }
    }
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ShapeDrawable& log = *logs[i];
        EXPECT_NEAR(Height(log), 0.25f, 0.01f) << i;
        EXPECT_GT(lowest[i], 0.15f) << i;
        EXPECT_LT(std::hypot(log.transform(3, 0) - placed[i][0], log.transform(3, 2) - placed[i][1]),
                  0.5f)
            << i;
    }
}

// Crates, hull crates and barrels standing on their cap (1 m), and logs lying on their round
// (2 m long, 0.5 m across), dropped flat from 10 m and 40 m onto the floor mesh a few
// millimetres uneven, land where they fall as on a slab: no deeper than about 1 cm, level, in
// place. Their first touch is on a bump of the mesh under them: held at that touch, they met the
// floor by that one point and were turned over about it, sank a fifth of their size and were
// thrown metres aside, or met it by none and fell through; a log sank its other end 17 cm.
TEST_F(MeshFloorTest, BodiesDroppedFarOntoARoughMeshLandFlatInPlace)
{
    RoughFloor();
    struct Drop {
        std::string shape;
        float fall; // of its lowest point, to the floor
        float x;
        float z;
    };
    std::vector<Drop> drops;
    for (const char* shape : {"Box", "ConvexMesh", "Cylinder", "Log"}) {
        for (const float fall : {10.0f, 40.0f}) {
            for (int i = 0; i < 4; ++i) {
                // Spread over the floor, each at another place in its cell.
                const float k = float(drops.size());
                drops.push_back({shape, fall, -17.0f + 4.4f * float(drops.size() % 8) + 0.13f * k,
                                 -16.0f + 8.5f * float(drops.size() / 8) + 0.2f * k});
            }
        }
    }
    std::vector<boost::intrusive_ptr<ShapeDrawable>> dropped;
    std::vector<float> rest;
    for (const Drop& d : drops) {
        const std::string id = "Dropped" + std::to_string(dropped.size());
        rest.push_back(d.shape == "Log" ? 0.25f : 0.5f);
        if (d.shape == "Log") {
            dropped.push_back(Log(id, d.x, d.fall + rest.back(), d.z, 0.0f, 1.0f,
                                  Box<float>(-0.25f, -1.0f, -0.25f, 0.25f, 1.0f, 0.25f)));
        } else {
            dropped.push_back(Dynamic(id, Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f),
                                      d.shape, d.x, d.fall + rest.back(), d.z));
        }
    }
    std::vector<float> lowest(drops.size(), 100.0f);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t k = 0; k < drops.size(); ++k) {
            lowest[k] = std::min(lowest[k], Height(*dropped[k]));
        }
    }
    for (std::size_t k = 0; k < drops.size(); ++k) {
        const Drop& d = drops[k];
        const ShapeDrawable& body = *dropped[k];
        const std::string what = d.shape + " dropped " + std::to_string(d.fall) + " m at " +
                                 std::to_string(d.x) + ", " + std::to_string(d.z);
        EXPECT_GT(lowest[k], rest[k] - 0.015f) << what;
        EXPECT_NEAR(Height(body), rest[k], 0.005f) << what;
        // A log may roll a little about its axis as it lands; its axis stays level.
        const float axisRise = std::asin(std::min(std::fabs(body.transform(1, 1)), 1.0f)) *
                               180.0f / 3.14159265f;
        EXPECT_LT(d.shape == "Log" ? axisRise : Tilt(body), 1.0f) << what;
        EXPECT_LT(std::hypot(body.transform(3, 0) - d.x, body.transform(3, 2) - d.z), 0.05f)
            << what;
    }
}

} // namespace
} // namespace PhysicsTest
