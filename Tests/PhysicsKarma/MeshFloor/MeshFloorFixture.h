#pragma once
// A fixture for bodies on floor meshes: floors of triangle lists (flat, sloped, wound face down,
// a few millimetres uneven) beside box slabs, the bodies dropped onto them, and how high a body
// stands and how far it is turned.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/Constraint.h"
#include "PhysicsKarma/Contact.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace PhysicsTest {

inline constexpr float Step = 1.0f / 30.0f;

inline float Height(const ShapeDrawable& d)
{
    return d.transform(3, 1);
}

// How far in degrees the body's nearest axis is turned from upright: 0 for a box lying flat on
// any of its faces.
inline float Tilt(const ShapeDrawable& d)
{
    float best = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float length = std::hypot(d.transform(r, 0), d.transform(r, 1), d.transform(r, 2));
        best = std::max(best, std::fabs(d.transform(r, 1)) / length);
    }
    return std::acos(std::min(best, 1.0f)) * 180.0f / 3.14159265f;
}

class MeshFloorTest : public PhysicsFixture {
protected:
    // A static floor with its top at y = 0, 40 m wide: a triangle list of square cells split in
    // two triangles each, or a box.
    // `half`: half its width.
    // `slope`: its tilt in degrees about z, rising along x.
    // `facingDown`: a triangle list's triangles wound the other way, facing down.
    void Floor(const std::string& type, int cells, float half = 20.0f, float slope = 0.0f,
               bool facingDown = false)
    {
        auto floor = Drawable("Floor", Box<float>(-half, -1.0f, -half, half, 0.0f, half), 0.0f,
                              0.0f, 0.0f);
        if (type == "TriangleList") {
            floor->box = Box<float>(-half, 0.0f, -half, half, 0.0f, half);
            floor->SetGrid(-half, half, cells);
            for (std::size_t i = 0; facingDown && i + 2 < floor->triangles.size(); i += 3) {
                std::swap(floor->triangles[i + 1], floor->triangles[i + 2]);
            }
        }
        Turn(*floor, 0.0f, 0.0f, 1.0f, slope);
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", type}});
    }
    // A static floor mesh 40 m wide of 40 cm cells, its corners up to 3 mm above or below y = 0,
    // each the same for every triangle meeting there.
    void RoughFloor()
    {
        auto floor = Drawable("Floor", Box<float>(-20.0f, -0.01f, -20.0f, 20.0f, 0.01f, 20.0f),
                              0.0f, 0.0f, 0.0f);
        floor->SetGrid(-20.0f, 20.0f, 100);
        for (Vector3<float>& corner : floor->triangles) {
            const float h = std::sin(corner.x * 12.9898f + corner.z * 78.233f) * 43758.547f;
            corner.y += 0.003f * (2.0f * (h - std::floor(h)) - 1.0f);
        }
        MakeBody("FloorBody", "Floor",
                 {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
    }
    // No friction between the stone bodies.
    void Frictionless()
    {
        MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone",
                                             {{"Material1", Id("Stone")},
                                              {"Material2", Id("Stone")},
                                              {"Type", std::string("FrictionZero")}});
    }
    // A 2 m crate over x 0, z 0 ("Crate", its body last of `bodies`) that a constraint ("Above",
    // kept in `crateLimit`) keeps with its middle at y 4 or higher.
    boost::intrusive_ptr<ShapeDrawable> HeldCrate()
    {
        crateLimit = MakeActor<Vl::PhysicsKarma::Constraint>(
            "Above", {{"PositionMin", Vector3<float>(-100.0f, 4.0f, -100.0f)},
                      {"PositionMax", Vector3<float>(100.0f, 100.0f, 100.0f)}});
        auto crate = Drawable("Crate", Box<float>(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), 0.0f,
                              4.0f, 0.0f);
        MakeBody("CrateBody", "Crate",
                 {{"GeometryType", std::string("Box")}, {"Constraint", Id("Above")}});
        return crate;
    }
    boost::intrusive_ptr<ShapeDrawable> Dynamic(const std::string& id, const Box<float>& box,
                                                const std::string& type, float x, float y,
                                                float z)
    {
        auto d = Drawable(id.c_str(), box, x, y, z);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", type}});
        return d;
    }
    // A 1 m cylinder lying on its round, its axis level along (axisX, 0, axisZ): a log. It is
    // turned before its body is made, which takes its pose from it.
    // `box`: its size, its axis along y (1 m long and 1 m across unless given).
    boost::intrusive_ptr<ShapeDrawable> Log(const std::string& id, float x, float y, float z,
                                            float axisX, float axisZ,
                                            const Box<float>& box = Box<float>(-0.5f, -0.5f, -0.5f,
                                                                               0.5f, 0.5f, 0.5f))
    {
        auto d = Drawable(id.c_str(), box, x, y, z);
        // The cylinder's axis is its y: a quarter turn about the level axis across it.
        Turn(*d, axisZ, 0.0f, -axisX, 90.0f);
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Cylinder")}});
        return d;
    }
    // A log as a hull: a prism of 24 sides, 2 m long along z, its corners 25 cm from its axis,
    // lying on a side (whose middle is HullLogRest from the axis).
    boost::intrusive_ptr<ShapeDrawable> HullLog(const std::string& id, float x, float y, float z)
    {
        auto d = Drawable(id.c_str(), Box<float>(-0.25f, -0.25f, -1.0f, 0.25f, 0.25f, 1.0f), x, y,
                          z);
        d->vertices.clear();
        for (int k = 0; k < 24; ++k) {
            const float a = 3.14159265f * (1.0f + 2.0f * float(k)) / 24.0f;
            for (const float end : {-1.0f, 1.0f}) {
                d->vertices.emplace_back(0.25f * std::cos(a), 0.25f * std::sin(a), end);
            }
        }
        MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("ConvexMesh")}});
        return d;
    }
    // A fixed floor and an upright wall, each given as its triangles (within `bounds`): one
    // triangle list ("Room") or one for each ("RoomFloor" and "RoomWall").
    void FloorAndWall(bool oneMesh, const Box<float>& bounds,
                      const std::vector<Vector3<float>>& floor,
                      const std::vector<Vector3<float>>& wall)
    {
        const auto mesh = [&](const char* id, std::vector<Vector3<float>> triangles) {
            auto d = Drawable(id, bounds, 0.0f, 0.0f, 0.0f);
            d->triangles = std::move(triangles);
            MakeBody((std::string(id) + "Body").c_str(), id,
                     {{"Static", true}, {"GeometryType", std::string("TriangleList")}});
        };
        if (oneMesh) {
            std::vector<Vector3<float>> both = floor;
            both.insert(both.end(), wall.begin(), wall.end());
            mesh("Room", both);
        } else {
            mesh("RoomFloor", floor);
            mesh("RoomWall", wall);
        }
    }
    // The face of the room's wall, at this x.
    static constexpr float RoomFace = 20.0f;
    // A room as an art tool writes it: a floor 40 x 12 m (y = 0, facing up) and an upright wall
    // 5 m high at its far end (x = RoomFace, facing -x), each two triangles in the order and
    // winding the importer gives them, as one mesh or two.
    void Room(bool oneMesh)
    {
        constexpr float Face = RoomFace;
        const std::vector<Vector3<float>> floor = {
            {Face, 0.0f, 6.0f},   {Face, 0.0f, -6.0f}, {-20.0f, 0.0f, -6.0f},
            {-20.0f, 0.0f, 6.0f}, {Face, 0.0f, 6.0f},  {-20.0f, 0.0f, -6.0f}};
        const std::vector<Vector3<float>> wall = {
            {Face, 5.0f, 6.0f}, {Face, 5.0f, -6.0f}, {Face, 0.0f, -6.0f},
            {Face, 0.0f, 6.0f}, {Face, 5.0f, 6.0f},  {Face, 0.0f, -6.0f}};
        FloorAndWall(oneMesh, Box<float>(-20.0f, 0.0f, -6.0f, Face, 5.0f, 6.0f), floor, wall);
    }
    static constexpr float HullLogRest = 0.25f * 0.99144486f; // cos 7.5 degrees

    boost::intrusive_ptr<Vl::PhysicsKarma::Constraint> crateLimit;
};

// A body's case on each floor: a triangle list and a box slab, the reference.
template <class Case>
struct OnFloor {
    Case body;
    const char* floor;
};

template <class Case>
std::string FloorCaseName(const OnFloor<Case>& c)
{
    return std::string(c.body.name) + "On" + c.floor;
}

template <class Case>
void PrintTo(const OnFloor<Case>& c, std::ostream* os)
{
    *os << FloorCaseName(c);
}

template <class Case, std::size_t N>
std::vector<OnFloor<Case>> OnBothFloors(const Case (&bodies)[N])
{
    std::vector<OnFloor<Case>> cases;
    for (const char* floor : {"TriangleList", "Box"}) {
        for (const Case& c : bodies) {
            cases.push_back({c, floor});
        }
    }
    return cases;
}

// The steps the host takes: 30, 60 and 20 frames a second.
struct Rate {
    const char* name;
    float step;
};
inline const Rate Rates[] = {{"At30Hz", 1.0f / 30.0f}, {"At60Hz", 1.0f / 60.0f}, {"At20Hz", 0.05f}};

// A body's case on each floor at each of the host's rates.
template <class Case>
struct OnFloorAtRate {
    OnFloor<Case> onFloor;
    Rate rate;
};

template <class Case, std::size_t N>
std::vector<OnFloorAtRate<Case>> OnBothFloorsAtRates(const Case (&bodies)[N])
{
    std::vector<OnFloorAtRate<Case>> cases;
    for (const OnFloor<Case>& c : OnBothFloors(bodies)) {
        for (const Rate& r : Rates) {
            cases.push_back({c, r});
        }
    }
    return cases;
}

template <class Case>
std::string FloorAndRateName(const ::testing::TestParamInfo<OnFloorAtRate<Case>>& info)
{
    return FloorCaseName(info.param.onFloor) + info.param.rate.name;
}

template <class Case>
void PrintTo(const OnFloorAtRate<Case>& c, std::ostream* os)
{
    *os << FloorCaseName(c.onFloor) << c.rate.name;
}

// A 1 m crate, a 1 m barrel (or ball) and a 10 cm box.
inline const Box<float> Cube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
inline const Box<float> Barrel(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
inline const Box<float> Small(-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f);

// The corners of a convex hull log: a twelve-sided prism 2 m long along x and 0.5 m across, a
// flat face down when it lies level, 0.25 m from the axis.
inline std::vector<Vector3<float>> HullLogCorners()
{
    const float radius = 0.25f / std::cos(3.14159265f / 12.0f);
    std::vector<Vector3<float>> corners;
    for (int k = 0; k < 12; ++k) {
        const float a = 3.14159265f * (1.0f + 2.0f * float(k)) / 12.0f;
        for (const float x : {-1.0f, 1.0f}) {
            corners.emplace_back(x, radius * std::cos(a), radius * std::sin(a));
        }
    }
    return corners;
}

// A floor mesh wound either way: its triangles facing up, as the engine's meshes face, or down;
// of 150 x 150 cells (13 cm) or 8 x 8 (2.5 m).
struct Winding {
    const char* name;
    bool down;
    int cells;
};

} // namespace PhysicsTest
