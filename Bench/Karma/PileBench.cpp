// A pile of sixty mixed bodies (boxes, balls, cylinders and convex crates; light and heavy)
// dropped onto a floor mesh, stepped through the plug-in and by ODE directly. A universe holds
// at most 50 bodies, so the pile is two universes of thirty on both sides. ODE directly has the
// same shapes in ODE's own geoms (a convex crate as an ODE convex hull of the crate's eight
// corners) and the kit's solver settings; a second run gives ODE the kit's contacts too.
// Reports the milliseconds of each and their ratio (the goal: the plug-in within 10 % of raw ODE).

#include "Karma/BenchActors.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KarmaBench;
using Vl::Core::Engine::Identifier;

constexpr int Piles = 2;
constexpr int PerPile = 30;
constexpr int Frames = 240;
constexpr float Step = 1.0f / 30.0f;
const char* const Shapes[] = {"Box", "Sphere", "Cylinder", "ConvexMesh"};
const float Densities[] = {0.5f, 1.0f, 7800.0f, 3000.0f};

// Where body i of a pile starts: columns of a 3 x 3 grid, 1.3 m apart, levels 1.3 m apart.
Vector3<float> Start(int i)
{
    const int column = i % 9;
    return Vector3<float>(1.3f * float(column % 3) + 0.1f * float(i % 4),
                          0.8f + 1.3f * float(i / 9), 1.3f * float(column / 3));
}

// The floor: a 20 m square of 2 m cells at y 0, two triangles per cell, facing up.
std::vector<Vector3<float>> FloorCorners()
{
    std::vector<Vector3<float>> corners;
    for (int i = 0; i < 10; ++i) {
        for (int k = 0; k < 10; ++k) {
            const float x = -10.0f + 2.0f * float(i);
            const float z = -10.0f + 2.0f * float(k);
            corners.insert(corners.end(),
                           {Vector3<float>(x, 0, z), Vector3<float>(x, 0, z + 2),
                            Vector3<float>(x + 2, 0, z), Vector3<float>(x + 2, 0, z),
                            Vector3<float>(x, 0, z + 2), Vector3<float>(x + 2, 0, z + 2)});
        }
    }
    return corners;
}

std::vector<Vector3<float>> CubeCorners()
{
    std::vector<Vector3<float>> corners;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    }
    return corners;
}

// The crate's hull as ODE takes it: face planes (a, b, c, d), corners and faces (a count and
// the corners of each, counter-clockwise seen from outside).
dReal CubePlanes[] = {1, 0, 0, 0.5, -1, 0, 0, 0.5, 0, 1, 0, 0.5,
                      0, -1, 0, 0.5, 0, 0, 1, 0.5, 0, 0, -1, 0.5};
dReal CubePoints[] = {-0.5, -0.5, -0.5, 0.5, -0.5, -0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5,
                      -0.5, -0.5, 0.5,  0.5, -0.5, 0.5,  -0.5, 0.5, 0.5,  0.5, 0.5, 0.5};
unsigned int CubeFaces[] = {4, 1, 3, 7, 5, 4, 0, 4, 6, 2, 4, 2, 6, 7, 3,
                            4, 0, 1, 5, 4, 4, 4, 5, 7, 6, 4, 0, 2, 3, 1};

struct PluginPile {
    PluginPile()
    {
        for (int p = 0; p < Piles; ++p) {
            const std::string world = "PileWorld" + std::to_string(p);
            const std::string stone = "PileStone" + std::to_string(p);
            universes.push_back(Make<Vl::PhysicsKarma::Universe>(world, {}));
            materials.push_back(Make<Vl::PhysicsKarma::Material>(
                stone, {{"Universe", boost::any(Identifier(world))}}));
            const auto add = [&](const std::string& id, bool floor, const char* shape,
                                 float density) {
                bodies.push_back(Make<Vl::PhysicsKarma::Body>(
                    id + "Body", {{"Universe", boost::any(Identifier(world))},
                                  {"Material", boost::any(Identifier(stone))},
                                  {"Model", boost::any(Identifier(id))},
                                  {"Target", boost::any(Identifier(id))},
                                  {"Static", boost::any(floor)},
                                  {"Density", boost::any(density)},
                                  {"GeometryType", boost::any(std::string(shape))}}));
            };
            auto floor = Make<CrateDrawable>(world + "Floor", {});
            floor->box = Box<float>(-10, 0, -10, 10, 0, 10);
            floor->corners = FloorCorners();
            drawables.push_back(floor);
            add(world + "Floor", true, "TriangleList", 1.0f);
            for (int i = 0; i < PerPile; ++i) {
                const std::string id = world + "Body" + std::to_string(i);
                auto drawable = Make<CrateDrawable>(id, {});
                drawable->box = Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
                drawable->corners = CubeCorners();
                const Vector3<float> at = Start(i);
                drawable->transform.SetTranslation(at.x - 5.0f + 6.0f * float(p), at.y, at.z);
                drawables.push_back(drawable);
                add(id, false, Shapes[i % 4], Densities[(i / 4) % 4]);
            }
        }
    }
    void Frame()
    {
        for (auto& universe : universes) {
            universe->Update(Step);
        }
        for (auto& body : bodies) {
            body->Update(Step);
        }
    }
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Universe>> universes;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Material>> materials;
    std::vector<boost::intrusive_ptr<CrateDrawable>> drawables;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Body>> bodies;
};

// The same piles in ODE alone, one world each.
struct OdePile {
    OdePile()
    {
        const std::vector<Vector3<float>> corners = FloorCorners();
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
            // As the kit hands them to ODE: z negated, the last two corners exchanged.
            for (std::size_t k : {t, t + 2, t + 1}) {
                vertices.insert(vertices.end(), {corners[k].x, corners[k].y, -corners[k].z});
            }
        }
        for (int i = 0; i < int(corners.size()); ++i) {
            indices.push_back(dTriIndex(i));
        }
        for (int p = 0; p < Piles; ++p) {
            auto ode = std::make_unique<OdeWorld>();
            dTriMeshDataID data = dGeomTriMeshDataCreate();
            dGeomTriMeshDataBuildDouble(data, vertices.data(), 3 * sizeof(dReal),
                                        int(vertices.size() / 3), indices.data(),
                                        int(indices.size()), 3 * sizeof(dTriIndex));
            // ODE's hulls meet a mesh only through the angles between its faces.
            dGeomTriMeshDataPreprocess2(data, 1U << dTRIDATAPREPROCESS_BUILD_FACE_ANGLES, nullptr);
            meshes.push_back(data);
            dCreateTriMesh(ode->space, data, nullptr, nullptr, nullptr);
            for (int i = 0; i < PerPile; ++i) {
                const Vector3<float> at = Start(i);
                const dReal x = at.x - 5.0f + 6.0f * float(p);
                const dReal density = Densities[(i / 4) % 4];
                dBodyID body = dBodyCreate(ode->world);
                dMass mass;
                dGeomID geom = nullptr;
                switch (i % 4) {
                case 1:
                    dMassSetSphere(&mass, density, 0.5);
                    geom = dCreateSphere(ode->space, 0.5);
                    break;
                case 2: {
                    dMassSetCylinder(&mass, density, 2, 0.5, 1.0);
                    geom = dCreateCylinder(ode->space, 0.5, 1.0);
                    dMatrix3 r;
                    dRFromAxisAndAngle(r, 1, 0, 0, -M_PI / 2);
                    dGeomSetBody(geom, body);
                    dGeomSetOffsetRotation(geom, r);
                    break;
                }
                case 3:
                    // The convex crate: ODE's hull of the cube, whose mass is the cube's.
                    dMassSetBox(&mass, density, 1, 1, 1);
                    geom = dCreateConvex(ode->space, CubePlanes, 6, CubePoints, 8, CubeFaces);
                    break;
                default:
                    dMassSetBox(&mass, density, 1, 1, 1);
                    geom = dCreateBox(ode->space, 1, 1, 1);
                    break;
                }
                dBodySetMass(body, &mass);
                dGeomSetBody(geom, body);
                dBodySetPosition(body, x, at.y, -at.z);
                ode->bodies.push_back(body);
            }
            worlds.push_back(std::move(ode));
        }
    }
    ~OdePile()
    {
        worlds.clear();
        for (dTriMeshDataID data : meshes) {
            dGeomTriMeshDataDestroy(data);
        }
    }
    void Frame()
    {
        for (auto& ode : worlds) {
            ode->Frame(Step);
            for (dBodyID body : ode->bodies) {
                benchmark::DoNotOptimize(dBodyGetPosition(body)[1]);
                benchmark::DoNotOptimize(dBodyGetRotation(body)[0]);
            }
        }
    }
    std::vector<dReal> vertices;
    std::vector<dTriIndex> indices;
    std::vector<dTriMeshDataID> meshes;
    std::vector<std::unique_ptr<OdeWorld>> worlds;
};

// The same piles in ODE alone with the contacts the kit makes for the scene: as stiff as the
// heaviest body needs, and resisting the rolling of balls and lying barrels. Without these,
// ODE's balls and barrels roll on and off the floor's edge, and the pile ODE steps holds fewer
// bodies and fewer contacts than the plug-in's.
struct OdePileAsTheKit : OdePile {
    OdePileAsTheKit()
    {
        for (auto& ode : worlds) {
            dReal heaviest = 0.0;
            for (dBodyID body : ode->bodies) {
                dMass mass;
                dBodyGetMass(body, &mass);
                heaviest = std::max(heaviest, mass.mass);
            }
            ode->ResistRollingAsTheKit(heaviest);
        }
    }
};

// Each iteration drops the piles through both, side by side.
void BM_MixedPilePluginOverOde(benchmark::State& state)
{
    PluginBesideOde<PluginPile, OdePile>(state, Frames);
}

BENCHMARK(BM_MixedPilePluginOverOde)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same, ODE alone with the kit's contacts.
void BM_MixedPilePluginOverOdeWithKitContacts(benchmark::State& state)
{
    PluginBesideOde<PluginPile, OdePileAsTheKit>(state, Frames);
}

BENCHMARK(BM_MixedPilePluginOverOdeWithKitContacts)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
