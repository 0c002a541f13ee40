// The cost of the physics layer: one falling stack of crates stepped through the plug-in (the
// universe actor, body actors copying their poses to drawables, the kit over ODE) and the same
// stack stepped by ODE directly with the same solver settings and contact surfaces. Reports the
// milliseconds of each and their ratio (the goal: the layer costs at most 10 % over raw ODE).

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include "Orrel/Dag/IDrawable.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Vl::Core::Engine::Identifier;
using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using namespace Vl::Orrel::Dag;

constexpr int Crates = 30;
constexpr int Frames = 240;
constexpr float Step = 1.0f / 60.0f;

// Where crate i starts: columns of five, 1.05 m apart, each crate 1.2 m above the last.
Vector3<float> Start(int i)
{
    return Vector3<float>(1.5f * float(i % 6), 0.6f + 1.2f * float(i / 6), 0.0f);
}

// A drawable with a box and a pose: what a mesh offers a body.
class CrateDrawable : public Vl::Core::Engine::Actor, public virtual IDrawable {
public:
    VL_TYPE_DECLARATION(CrateDrawable)
    const Vl::Core::Reflection::IType& GetType() const override;

    int Accept(boost::intrusive_ptr<ISceneVisitor>&) override { return 0; }
    bool IsVisible() override { return true; }
    void SetVisible(bool) override {}
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override { return box; }
    bool HasBounds(int) override { return true; }
    void Cull(const Vl::Core::Math::Frustum<float>&, const Matrix4x4<float>&) override {}
    const Vector3<float>& GetPosition() override { return position; }
    const Vl::Core::Math::Quaternion<float>& GetRotation() override { return rotation; }
    const Vector3<float>& GetDirection() override { return position; }
    const Matrix4x4<float>& GetTransform() override { return transform; }
    void SetPosition(const Vector3<float>& p) override { position = p; }
    void SetRotation(const Vl::Core::Math::Quaternion<float>& q) override { rotation = q; }
    void SetDirection(const Vector3<float>&) override {}
    void SetTransform(const Matrix4x4<float>& m) override { transform = m; }
    const std::vector<Vector3<float>>& GetTriangleVertices() override { return corners; }
    const std::vector<Vector3<float>>& GetVertices() override { return corners; }
    bool IsAuxiliary() override { return false; }
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>&) override {}
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                     const Matrix4x4<float>&) override {}
    bool Pick(int, int) override { return false; }

    Box<float> box;
    std::vector<Vector3<float>> corners{Vector3<float>(), Vector3<float>(1, 0, 0),
                                        Vector3<float>(0, 1, 0)};
    Vector3<float> position;
    Vl::Core::Math::Quaternion<float> rotation;
    Matrix4x4<float> transform;
};

class CrateDrawable::CrateDrawableType
    : public Vl::Core::Reflection::ClassType<CrateDrawable, Vl::Core::Engine::Actor> {
public:
    CrateDrawableType() { AddInterface<IDrawable>(); }
};

CrateDrawable::CrateDrawableType CrateDrawable::sCrateDrawableType;

const Vl::Core::Reflection::IType& CrateDrawable::GetType() const
{
    return sCrateDrawableType;
}

template <class T>
boost::intrusive_ptr<T> Make(const std::string& id,
                             const std::vector<std::pair<std::string, boost::any>>& properties)
{
    boost::intrusive_ptr<T> actor(new T());
    actor->SetId(Vl::Core::Engine::Identifier(id));
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(actor.get()));
    for (const auto& p : properties) {
        actor->GetType().SetProperty(self, p.first, p.second);
    }
    auto chunk = Vl::Core::Data::Chunk::Create(id);
    actor->Configure(chunk, false);
    return actor;
}

// The stack through the plug-in.
struct PluginScene {
    PluginScene()
    {
        using Vl::Core::Engine::Identifier;
        universe = Make<Vl::PhysicsKarma::Universe>("BenchWorld", {});
        material = Make<Vl::PhysicsKarma::Material>(
            "BenchStone", {{"Universe", boost::any(Identifier("BenchWorld"))}});
        for (int i = 0; i <= Crates; ++i) {
            const bool floor = i == Crates;
            const std::string id = "Crate" + std::to_string(i);
            auto drawable = Make<CrateDrawable>(id, {});
            drawable->box = floor ? Box<float>(-50, -1, -50, 50, 0, 50)
                                  : Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
            if (!floor) {
                const Vector3<float> at = Start(i);
                drawable->transform.SetTranslation(at.x, at.y, at.z);
            }
            drawables.push_back(drawable);
            bodies.push_back(Make<Vl::PhysicsKarma::Body>(
                id + "Body", {{"Universe", boost::any(Identifier("BenchWorld"))},
                              {"Material", boost::any(Identifier("BenchStone"))},
                              {"Model", boost::any(Identifier(id))},
                              {"Target", boost::any(Identifier(id))},
                              {"Static", boost::any(floor)},
                              {"GeometryType", boost::any(std::string("Box"))}}));
        }
    }
    void Frame()
    {
        universe->Update(Step);
        for (auto& body : bodies) {
            body->Update(Step);
        }
    }
    boost::intrusive_ptr<Vl::PhysicsKarma::Universe> universe;
    boost::intrusive_ptr<Vl::PhysicsKarma::Material> material;
    std::vector<boost::intrusive_ptr<CrateDrawable>> drawables;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Body>> bodies;
};

// The same stack in ODE alone: the kit's world settings and its default contact surface.
struct OdeScene {
    OdeScene()
    {
        dInitODE2(0);
        world = dWorldCreate();
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dWorldSetGravity(world, 0, -9.81, 0);
        dWorldSetCFM(world, 1e-5);
        dWorldSetERP(world, 0.4);
        dWorldSetContactMaxCorrectingVel(world, 1.0);
        floor = dCreateBox(space, 100, 1, 100);
        dGeomSetPosition(floor, 0, -0.5, 0);
        for (int i = 0; i < Crates; ++i) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBox(&mass, 1, 1, 1, 1);
            dBodySetMass(body, &mass);
            const Vector3<float> at = Start(i);
            dBodySetPosition(body, at.x, at.y, -at.z);
            dGeomID geom = dCreateBox(space, 1, 1, 1);
            dGeomSetBody(geom, body);
            bodies.push_back(body);
        }
    }
    ~OdeScene()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dCloseODE();
    }
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* scene = static_cast<OdeScene*>(data);
        dBodyID ba = dGeomGetBody(a);
        dBodyID bb = dGeomGetBody(b);
        if (ba == nullptr && bb == nullptr) {
            return;
        }
        dContactGeom found[8];
        const int count = dCollide(a, b, 8, found, sizeof(dContactGeom));
        for (int i = 0; i < count; ++i) {
            dContact contact{};
            contact.surface.mode = dContactMu2;
            contact.surface.mu = 2.0;
            contact.surface.mu2 = 2.0;
            contact.geom = found[i];
            dJointAttach(dJointCreateContact(scene->world, scene->contacts, &contact), ba, bb);
        }
    }
    void Frame()
    {
        dSpaceCollide(space, this, &Near);
        dWorldStep(world, Step);
        dJointGroupEmpty(contacts);
        // What the bodies' pose copy stands for: read every pose.
        for (dBodyID body : bodies) {
            benchmark::DoNotOptimize(dBodyGetPosition(body)[1]);
            benchmark::DoNotOptimize(dBodyGetRotation(body)[0]);
        }
    }
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    dGeomID floor;
    std::vector<dBodyID> bodies;
};

template <class Scene>
double Milliseconds()
{
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i) {
        scene.Frame();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each iteration steps the falling stack through both for the same frames; the counters give
// the milliseconds per run and the plug-in's over ODE's.
void BM_FallingStackPluginOverOde(benchmark::State& state)
{
    double plugin = 0.0;
    double ode = 0.0;
    for (auto _ : state) {
        ode += Milliseconds<OdeScene>();
        plugin += Milliseconds<PluginScene>();
    }
    const double runs = double(state.iterations());
    state.counters["ode_ms"] = ode / runs;
    state.counters["plugin_ms"] = plugin / runs;
    state.counters["ratio"] = plugin / ode;
}

BENCHMARK(BM_FallingStackPluginOverOde)->Unit(benchmark::kMillisecond)->Iterations(10);

// A static triangle-list floor of the given number of triangles compares its model's corners
// with those it last read every frame, to notice a change: the cost of one unchanged frame.
void BM_StaticMeshUnchangedFrame(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    auto universe = Make<Vl::PhysicsKarma::Universe>("MeshWorld", {});
    auto material = Make<Vl::PhysicsKarma::Material>(
        "MeshStone", {{"Universe", boost::any(Identifier("MeshWorld"))}});
    auto floor = Make<CrateDrawable>("MeshFloor", {});
    floor->box = Box<float>(-50, -1, -50, 50, 0, 50);
    floor->corners.clear();
    for (int i = 0; i < triangles; ++i) {
        const float x = float(i % 100);
        const float z = float(i / 100);
        floor->corners.insert(floor->corners.end(),
                              {Vector3<float>(x, 0, z), Vector3<float>(x, 0, z + 1),
                               Vector3<float>(x + 1, 0, z)});
    }
    auto body = Make<Vl::PhysicsKarma::Body>(
        "MeshFloorBody", {{"Universe", boost::any(Identifier("MeshWorld"))},
                          {"Material", boost::any(Identifier("MeshStone"))},
                          {"Model", boost::any(Identifier("MeshFloor"))},
                          {"Static", boost::any(true)}});
    for (auto _ : state) {
        body->Update(Step);
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

BENCHMARK(BM_StaticMeshUnchangedFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
