#pragma once
// What the physics benches share: a drawable standing in for a crate mesh, actor creation as
// the host does it, and an ODE world set up and collided as the kit does it.

#include "Orrel/Dag/IDrawable.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <ode/ode.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <string>
#include <utility>
#include <vector>

namespace KarmaBench {

using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using namespace Vl::Orrel::Dag;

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

inline CrateDrawable::CrateDrawableType CrateDrawable::sCrateDrawableType;

inline const Vl::Core::Reflection::IType& CrateDrawable::GetType() const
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

// An ODE world with the kit's solver settings: the iterative solver, its passes, the world's
// softness and correction, and the generator seeded the same way every step.
struct OdeWorld {
    OdeWorld()
    {
        dInitODE2(0);
        world = dWorldCreate();
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dWorldSetGravity(world, 0, -9.81, 0);
        dWorldSetCFM(world, 1e-5);
        dWorldSetERP(world, 0.4);
        dWorldSetQuickStepNumIterations(world, 60);
        dWorldSetContactSurfaceLayer(world, 0.001);
        dWorldSetContactMaxCorrectingVel(world, 1.0);
    }
    ~OdeWorld()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dCloseODE();
    }
    OdeWorld(const OdeWorld&) = delete;
    OdeWorld& operator=(const OdeWorld&) = delete;

    // A box body of density 1 at the position, with its geom in the space.
    dBodyID AddBox(dReal edge, dReal x, dReal y, dReal z)
    {
        dBodyID body = dBodyCreate(world);
        dMass mass;
        dMassSetBox(&mass, 1, edge, edge, edge);
        dBodySetMass(body, &mass);
        dBodySetPosition(body, x, y, z);
        dGeomSetBody(dCreateBox(space, edge, edge, edge), body);
        bodies.push_back(body);
        return body;
    }

    // Gives the world and every contact the stiffness the kit gives a world whose heaviest body
    // weighs `heaviest`, and the contacts of balls and of cylinders lying on their round the
    // kit's rolling resistance: what ODE alone needs for the kit's scene, where heavy bodies would
    // sink into what holds them and balls and barrels roll on for ever.
    void ResistRollingAsTheKit(dReal heaviest)
    {
        stiffness = 1e-5 / heaviest;
        dWorldSetCFM(world, stiffness);
        rolling = true;
    }

    // The radius by which a contact resists the rolling of a geom: a ball's, or a cylinder's
    // pushed across its axis (within about 3 degrees); else 0.
    static dReal RollingRadius(dGeomID g, const dReal* normal)
    {
        if (dGeomGetClass(g) == dSphereClass) {
            return dGeomSphereGetRadius(g);
        }
        if (dGeomGetClass(g) != dCylinderClass) {
            return 0.0;
        }
        dVector3 axis;
        dGeomGetRelPointPos(g, 0, 0, 1, axis);
        const dReal* p = dGeomGetPosition(g);
        const dReal along = (axis[0] - p[0]) * normal[0] + (axis[1] - p[1]) * normal[1] +
                            (axis[2] - p[2]) * normal[2];
        dReal radius = 0.0;
        dReal length = 0.0;
        dGeomCylinderGetParams(g, &radius, &length);
        return std::abs(along) <= 0.05 ? radius : 0.0;
    }

    // The kit's default contact surface (box friction of 2 along both directions).
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* scene = static_cast<OdeWorld*>(data);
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
            if (scene->rolling) {
                contact.surface.mode |= dContactSoftCFM;
                contact.surface.soft_cfm = scene->stiffness;
                const dReal ra = RollingRadius(a, found[i].normal);
                const dReal rb = RollingRadius(b, found[i].normal);
                const dReal r = ra > 0.0 && rb > 0.0 ? std::min(ra, rb) : std::max(ra, rb);
                if (r > 0.0) {
                    contact.surface.mode |= dContactRolling | dContactApprox1_N;
                    contact.surface.rho = contact.surface.rho2 = contact.surface.rhoN = 0.03 * r;
                }
            }
            dJointAttach(dJointCreateContact(scene->world, scene->contacts, &contact), ba, bb);
        }
    }

    void Frame(dReal step)
    {
        dSpaceCollide(space, this, &Near);
        dRandSetSeed(0);
        dWorldQuickStep(world, step);
        dJointGroupEmpty(contacts);
    }

    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    std::vector<dBodyID> bodies;
    bool rolling = false;
    dReal stiffness = 1e-5;
};

// Builds the scene and steps it for the frames: the milliseconds it took.
template <class Scene>
double Milliseconds(int frames)
{
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.Frame();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each iteration runs the scene through ODE directly and through the plug-in, side by side;
// the counters give the milliseconds per run of each and the plug-in's over ODE's.
template <class PluginScene, class OdeScene>
void PluginBesideOde(benchmark::State& state, int frames)
{
    double plugin = 0.0;
    double ode = 0.0;
    for (auto _ : state) {
        ode += Milliseconds<OdeScene>(frames);
        plugin += Milliseconds<PluginScene>(frames);
    }
    const double runs = double(state.iterations());
    state.counters["ode_ms"] = ode / runs;
    state.counters["plugin_ms"] = plugin / runs;
    state.counters["ratio"] = plugin / ode;
}

} // namespace KarmaBench
