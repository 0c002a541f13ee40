#include "Karma/KitState.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>

const MstUniverseSizes MstUniverseDefaultSizes = {100, 500, 10, 100, 100, 100, 10, 1.0f, 1.0f};

namespace KarmaKit {

// ODE's notes are not printed. The exact solver wrote them when it could not solve the contacts
// of a crowded pile; the kit steps with the iterative solver, which always gives an answer.
void QuietMessage(int, const char*, va_list) {}

namespace {

// Kit universes alive: ODE is started with the first and closed with the last, so that nothing
// of it outlives its users (a library unloaded afterwards leaves no ODE data behind).
int sUsers = 0;

} // namespace

void InitOde()
{
    if (sUsers++ == 0) {
        dInitODE2(0);
        dSetMessageHandler(&QuietMessage);
    }
}

void CloseOde()
{
    if (sUsers > 0 && --sUsers == 0) {
        // The colliders' per-thread caches (triangle meshes) go first, then the library.
        dCleanupODEAllDataForThread();
        dCloseODE();
    }
}

MstUniverse* UniverseOf(McdFramework* framework)
{
    return framework->universe;
}

MstUniverse* UniverseOf(McdSpace* space)
{
    return space->universe;
}

} // namespace KarmaKit

void* MeMemoryCreateAligned(std::size_t size, std::size_t alignment)
{
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void MeMemoryDestroyAligned(void* block)
{
    std::free(block);
}

MstUniverseID MstUniverseCreate(const MstUniverseSizes* sizes)
{
    if (sizes == nullptr || sizes->dynamicsBodiesMaxCount <= 0 ||
        sizes->dynamicsConstraintsMaxCount <= 0 || sizes->collisionModelsMaxCount <= 0 ||
        sizes->collisionPairsMaxCount <= 0 || sizes->collisionGeometryInstancesMaxCount <= 0 ||
        sizes->materialsMaxCount < 0) {
        return nullptr;
    }
    KarmaKit::InitOde();
    auto* universe = new MstUniverse();
    universe->world.id = dWorldCreate();
    universe->world.contacts = dJointGroupCreate(0);
    universe->world.maxBodies = sizes->dynamicsBodiesMaxCount;
    dWorldSetAutoDisableFlag(universe->world.id, 1);
    dWorldSetCFM(universe->world.id, 1e-5);
    dWorldSetERP(universe->world.id, 0.4);
    // The iterative solver; islands holding a tall stack get more passes (Islands.cpp).
    dWorldSetQuickStepNumIterations(universe->world.id, KarmaKit::SolverIterations);
    dWorldSetContactSurfaceLayer(universe->world.id, 0.001);
    // Bodies that sank into each other in one step are pushed apart at a walking pace, not
    // thrown: without it a crate landing at speed would bounce whatever its restitution.
    dWorldSetContactMaxCorrectingVel(universe->world.id, 1.0);
    // Every two models' boxes tested against each other: a universe holds a few hundred models
    // at most, and a pile of sixty costs a few thousand box tests a step, where a hash space
    // builds its table of cells anew at every collide, thousands of allocations a step. The
    // pairs it finds are those whose boxes overlap, as any space's; the space puts them in its
    // own order.
    universe->space.id = dSimpleSpaceCreate(nullptr);
    universe->space.universe = universe;
    universe->framework.universe = universe;
    universe->space.maxPairs = sizes->collisionPairsMaxCount;
    universe->framework.maxModels = sizes->collisionModelsMaxCount;
    universe->framework.maxGeometries = sizes->collisionGeometryInstancesMaxCount;
    universe->bridge.maxMaterials = sizes->materialsMaxCount;
    return universe;
}

void MstUniverseDestroy(MstUniverseID universe)
{
    if (universe == nullptr) {
        return;
    }
    for (auto& model : universe->models) {
        KarmaKit::ReleaseModel(*model);
    }
    dJointGroupDestroy(universe->world.contacts);
    dSpaceDestroy(universe->space.id);
    dWorldDestroy(universe->world.id);
    delete universe;
    KarmaKit::CloseOde();
}

MdtWorldID MstUniverseGetWorld(MstUniverseID universe)
{
    return &universe->world;
}

McdSpaceID MstUniverseGetSpace(MstUniverseID universe)
{
    return &universe->space;
}

MstBridgeID MstUniverseGetBridge(MstUniverseID universe)
{
    return &universe->bridge;
}

McdFrameworkID MstUniverseGetFramework(MstUniverseID universe)
{
    return &universe->framework;
}

McdModelID MstFixedModelCreate(MstUniverseID universe, McdGeometryID g, MeMatrix4Ptr pose)
{
    if (universe == nullptr || pose == nullptr) {
        return nullptr;
    }
    McdModelID model = McdModelCreate(g);
    if (model == nullptr) {
        return nullptr;
    }
    model->fixedPose = pose;
    McdSpaceInsertModel(&universe->space, model);
    McdModelUpdate(model);
    return model;
}

namespace {

// The mass of a convex hull of density 1 about its centre of mass, and where that centre lies
// from the hull's middle: the hull is split into tetrahedra from its middle (which lies inside),
// one per triangle, and their volumes, centres and second moments are summed. False when the
// hull has too little volume for a body the solver can move.
bool HullMass(const _McdGeometry& hull, dMass& mass, dReal centre[3])
{
    const std::vector<dReal>& p = hull.points;
    const std::vector<unsigned int>& polygons = hull.polygons;
    dReal volume = 0.0;
    dReal first[3] = {0, 0, 0};
    dReal second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i + 3 < polygons.size(); i += 4) {
        const dReal* a = &p[3 * polygons[i + 1]];
        const dReal* b = &p[3 * polygons[i + 2]];
        const dReal* c = &p[3 * polygons[i + 3]];
        // Six times the tetrahedron's volume (the corners run counter-clockwise from outside).
        const dReal six = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                          a[2] * (b[0] * c[1] - b[1] * c[0]);
        volume += six / 6.0;
        for (int r = 0; r < 3; ++r) {
            const dReal sum_r = a[r] + b[r] + c[r];
            first[r] += six * sum_r / 24.0;
            for (int k = 0; k < 3; ++k) {
                const dReal sum_k = a[k] + b[k] + c[k];
                second[r][k] +=
                    six * (a[r] * a[k] + b[r] * b[k] + c[r] * c[k] + sum_r * sum_k) / 120.0;
            }
        }
    }
    if (!(volume > 1e-9) || !std::isfinite(volume)) {
        return false;
    }
    for (int r = 0; r < 3; ++r) {
        centre[r] = first[r] / volume;
    }
    // Second moments about the centre of mass, then the inertia tensor from them.
    dReal about[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            about[r][k] = second[r][k] - volume * centre[r] * centre[k];
        }
    }
    const dReal trace = about[0][0] + about[1][1] + about[2][2];
    dMassSetParameters(&mass, volume, 0, 0, 0, trace - about[0][0], trace - about[1][1],
                       trace - about[2][2], -about[0][1], -about[0][2], -about[1][2]);
    return dMassCheck(&mass) != 0;
}

} // namespace

void MstAutoSetMassProperties(McdModelID m, MeReal density)
{
    if (m == nullptr || m->body == nullptr) {
        return;
    }
    // A density that is not positive would make a body the solver cannot move; such bodies get
    // the mass of density 1 instead. Flat shapes get a minimum thickness for the same reason.
    const dReal d = (density > 0.0f && density < 1e30f) ? density : 1.0;
    const auto at_least = [](dReal v) { return v > 0.01 ? v : 0.01; };
    const MeReal* dims = m->geometry->dimensions;
    // Where the centre of mass lies in the body's frame: the middle of a box, a sphere or a
    // cylinder, which is the model's origin.
    MeVector3 centre = {0, 0, 0};
    dMass mass;
    switch (m->geometry->type) {
    case McdTypeSphere:
        dMassSetSphere(&mass, d, at_least(dims[0]));
        break;
    case McdTypeCylinder:
        dMassSetCylinder(&mass, d, 2, at_least(dims[0]), at_least(dims[1]));
        break;
    case McdTypeConvexMesh: {
        const _McdGeometry& hull = *m->geometry;
        dReal within[3];
        if (HullMass(hull, mass, within)) {
            dMassAdjust(&mass, mass.mass * d);
            for (int a = 0; a < 3; ++a) {
                centre[a] = static_cast<MeReal>(hull.centre[a] + within[a]);
            }
            break;
        }
        // A hull too thin for its own mass weighs as its box, about its middle.
        dReal lo[3] = {1e30, 1e30, 1e30};
        dReal hi[3] = {-1e30, -1e30, -1e30};
        const std::vector<dReal>& p = hull.points;
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = p[i + a] < lo[a] ? p[i + a] : lo[a];
                hi[a] = p[i + a] > hi[a] ? p[i + a] : hi[a];
            }
        }
        dMassSetBox(&mass, d, at_least(hi[0] - lo[0]), at_least(hi[1] - lo[1]),
                    at_least(hi[2] - lo[2]));
        for (int a = 0; a < 3; ++a) {
            centre[a] = static_cast<MeReal>(hull.centre[a] + (lo[a] + hi[a]) / 2.0);
        }
        break;
    }
    default:
        dMassSetBox(&mass, d, at_least(dims[0]), at_least(dims[1]), at_least(dims[2]));
        break;
    }
    dBodySetMass(m->body->id, &mass);
    MdtBodySetCenterOfMassRelativePosition(m->body, centre);
}

int MstBridgeGetNewMaterial(MstBridgeID bridge)
{
    if (bridge->lastMaterial >= bridge->maxMaterials) {
        return -1;
    }
    return ++bridge->lastMaterial;
}

int MstBridgeGetMaterialCount(MstBridgeID bridge)
{
    return bridge->lastMaterial;
}

namespace {

bool InTable(MstBridgeID bridge, int a, int b)
{
    return bridge != nullptr && a >= 0 && b >= 0 && a <= bridge->maxMaterials &&
           b <= bridge->maxMaterials;
}

} // namespace

void MstBridgeSetPerPairCB(MstBridgeID bridge, int a, int b, MstPerPairCBPtr cb)
{
    if (InTable(bridge, a, b)) {
        bridge->callbacks[KarmaKit::PairKey(a, b)] = cb;
    }
}

MstPerPairCBPtr MstBridgeGetPerPairCB(MstBridgeID bridge, int a, int b)
{
    if (!InTable(bridge, a, b)) {
        return nullptr;
    }
    auto found = bridge->callbacks.find(KarmaKit::PairKey(a, b));
    return found == bridge->callbacks.end() ? nullptr : found->second;
}

MdtContactParamsID MstBridgeGetContactParams(MstBridgeID bridge, int a, int b)
{
    if (!InTable(bridge, a, b)) {
        return nullptr;
    }
    return &bridge->params[KarmaKit::PairKey(a, b)];
}
