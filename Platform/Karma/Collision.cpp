#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

McdGeometryID NewGeometry(McdFrameworkID f, McdGeometryType type)
{
    if (f == nullptr || f->geometries >= f->maxGeometries) {
        return nullptr;
    }
    MstUniverse* universe = KarmaKit::UniverseOf(f);
    universe->geometries.push_back(std::make_unique<_McdGeometry>());
    McdGeometryID g = universe->geometries.back().get();
    g->framework = f;
    g->type = type;
    ++f->geometries;
    return g;
}

// A size ODE can work with: finite and inside the world.
bool Finite(MeReal v)
{
    return KarmaKit::Within(KarmaKit::WorldLimit, {v});
}

// Rotation that turns ODE's cylinder axis (z) onto the kit's (y).
void CylinderOffset(dMatrix3 r)
{
    dRFromAxisAndAngle(r, 1, 0, 0, -M_PI / 2);
}

// The corners of the triangles a triangle list's generator hands out now, three per triangle.
std::vector<dReal> GeneratedCorners(_McdModel& model)
{
    _McdGeometry& g = *model.geometry;
    const int maximum = std::max(g.maxTriangles, 0);
    std::vector<dReal> corners;
    if (g.generator == nullptr || maximum == 0) {
        return corners;
    }
    std::vector<_McdUserTriangle> records(static_cast<std::size_t>(maximum));
    _McdModelPair pair;
    pair.model2 = &model;
    MeReal centre[3] = {(g.lowest[0] + g.highest[0]) / 2, (g.lowest[1] + g.highest[1]) / 2,
                        (g.lowest[2] + g.highest[2]) / 2};
    const int count = std::clamp(g.generator(&pair, records.data(), centre, 1e25f, maximum), 0,
                                 maximum);
    corners.reserve(static_cast<std::size_t>(count) * 9);
    for (int i = 0; i < count; ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            const MeReal* v = records[static_cast<std::size_t>(i)].vertices[corner];
            for (int a = 0; a < 3; ++a) {
                // A corner that is missing, not finite or outside the world counts as the
                // origin.
                corners.push_back(v != nullptr && KarmaKit::Within(KarmaKit::WorldLimit, {v[a]})
                                      ? v[a]
                                      : 0.0);
            }
        }
    }
    return corners;
}

// (Re)builds the ODE mesh data of a triangle list from corners; the geom is made on the first
// build and handed the new data on later ones.
void BuildTriangleMesh(_McdModel& model, std::vector<dReal> corners)
{
    model.meshVertices = std::move(corners);
    model.worldCorners.clear();
    model.meshIndices.clear();
    for (std::size_t i = 0; i < model.meshVertices.size() / 3; ++i) {
        model.meshIndices.push_back(static_cast<dTriIndex>(i));
    }
    if (model.meshIndices.empty()) {
        // An empty list collides with nothing: one degenerate triangle keeps ODE content.
        model.meshVertices.assign(9, 0.0);
        model.meshIndices = {0, 1, 2};
    }
    dTriMeshDataID previous = model.meshData;
    model.meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildDouble(model.meshData, model.meshVertices.data(), 3 * sizeof(dReal),
                                static_cast<int>(model.meshVertices.size() / 3),
                                model.meshIndices.data(),
                                static_cast<int>(model.meshIndices.size()),
                                3 * sizeof(dTriIndex));
    // Convex hulls collide with a mesh only through the angles between its faces; without them
    // ODE stops the process at the first such contact.
    dGeomTriMeshDataPreprocess2(model.meshData, 1U << dTRIDATAPREPROCESS_BUILD_FACE_ANGLES,
                                nullptr);
    if (model.geom == nullptr) {
        model.geom = dCreateTriMesh(nullptr, model.meshData, nullptr, nullptr, nullptr);
    } else {
        dGeomTriMeshSetData(model.geom, model.meshData);
    }
    if (previous != nullptr) {
        dGeomTriMeshDataDestroy(previous);
    }
}

// A hull collides as the mesh of its faces: ODE's own convex colliders answer one contact a
// step, on which nothing rests steadily, while its mesh colliders answer a manifold.
void BuildHullMesh(_McdModel& model)
{
    const _McdGeometry& g = *model.geometry;
    std::vector<dReal> corners;
    for (std::size_t i = 0; i + 3 < g.polygons.size(); i += 4) {
        for (std::size_t k = 1; k <= 3; ++k) {
            const dReal* p = &g.points[3 * g.polygons[i + k]];
            corners.insert(corners.end(), p, p + 3);
        }
    }
    BuildTriangleMesh(model, std::move(corners));
}

// Asks a triangle list's generator again and rebuilds the mesh when its triangles changed.
void RefreshTriangleMesh(_McdModel& model)
{
    std::vector<dReal> corners = GeneratedCorners(model);
    const bool wasEmpty = model.meshIndices.size() == 3 && corners.empty() &&
                          std::all_of(model.meshVertices.begin(), model.meshVertices.end(),
                                      [](dReal v) { return v == 0.0; });
    if (wasEmpty || corners == model.meshVertices) {
        return;
    }
    BuildTriangleMesh(model, std::move(corners));
}

} // namespace

namespace KarmaKit {

bool BuildGeom(_McdModel& model)
{
    const _McdGeometry& g = *model.geometry;
    const MeReal* d = g.dimensions;
    switch (g.type) {
    case McdTypeBox:
        model.geom = dCreateBox(nullptr, d[0], d[1], d[2]);
        break;
    case McdTypeSphere:
        model.geom = dCreateSphere(nullptr, d[0]);
        break;
    case McdTypeCylinder:
        model.geom = dCreateCylinder(nullptr, d[0], d[1]);
        break;
    case McdTypeConvexMesh:
        BuildHullMesh(model);
        break;
    case McdTypeTriangleList:
        BuildTriangleMesh(model, GeneratedCorners(model));
        break;
    }
    if (model.geom != nullptr) {
        dGeomSetData(model.geom, &model);
    }
    return model.geom != nullptr;
}

bool CylinderAndBox(const _McdModelPair& pair)
{
    const McdGeometryType t1 = pair.model1->geometry->type;
    const McdGeometryType t2 = pair.model2->geometry->type;
    return (t1 == McdTypeCylinder && t2 == McdTypeBox) ||
           (t1 == McdTypeBox && t2 == McdTypeCylinder);
}

bool PairAlive(const _McdModelPair& pair)
{
    for (const McdModelID m : {pair.model1, pair.model2}) {
        if (m->retired || (m->body != nullptr && m->body->retired)) {
            return false;
        }
    }
    return true;
}

void ReleaseModel(_McdModel& model)
{
    if (model.geom != nullptr) {
        dGeomDestroy(model.geom);
        model.geom = nullptr;
    }
    if (model.meshData != nullptr) {
        dGeomTriMeshDataDestroy(model.meshData);
        model.meshData = nullptr;
    }
}

} // namespace KarmaKit

int McdConvexMeshRegisterType(McdFrameworkID framework)
{
    framework->convexRegistered = true;
    return McdTypeConvexMesh;
}

void McdConvexMeshPrimitivesRegisterInteractions(McdFrameworkID framework)
{
    framework->convexInteractions = true;
}

MeBool McdFrameworkHasType(McdFrameworkID framework, const char* name)
{
    if (std::strcmp(name, "McdConvexMesh") == 0) {
        return framework->convexRegistered;
    }
    return std::strcmp(name, "McdBox") == 0 || std::strcmp(name, "McdSphere") == 0 ||
           std::strcmp(name, "McdCylinder") == 0 || std::strcmp(name, "McdTriangleList") == 0;
}

McdGeometryID McdBoxCreate(McdFrameworkID f, MeReal x, MeReal y, MeReal z)
{
    if (!(x >= 0 && y >= 0 && z >= 0 && Finite(x) && Finite(y) && Finite(z))) {
        return nullptr;
    }
    McdGeometryID g = NewGeometry(f, McdTypeBox);
    if (g != nullptr) {
        g->dimensions[0] = x;
        g->dimensions[1] = y;
        g->dimensions[2] = z;
    }
    return g;
}

McdGeometryID McdSphereCreate(McdFrameworkID f, MeReal radius)
{
    if (!(radius >= 0 && Finite(radius))) {
        return nullptr;
    }
    McdGeometryID g = NewGeometry(f, McdTypeSphere);
    if (g != nullptr) {
        g->dimensions[0] = radius;
    }
    return g;
}

McdGeometryID McdCylinderCreate(McdFrameworkID f, MeReal radius, MeReal height)
{
    if (!(radius >= 0 && height >= 0 && Finite(radius) && Finite(height))) {
        return nullptr;
    }
    McdGeometryID g = NewGeometry(f, McdTypeCylinder);
    if (g != nullptr) {
        g->dimensions[0] = radius;
        g->dimensions[1] = height;
    }
    return g;
}

McdGeometryID McdConvexMeshCreateHull(McdFrameworkID f, const MeReal (*points)[3], int count,
                                      MeReal fatness)
{
    if (f == nullptr || !f->convexRegistered || points == nullptr || count < 4) {
        return nullptr;
    }
    _McdGeometry hull;
    if (!KarmaKit::BuildHull(hull, points, count)) {
        return nullptr;
    }
    McdGeometryID g = NewGeometry(f, McdTypeConvexMesh);
    if (g != nullptr) {
        g->planes = std::move(hull.planes);
        g->points = std::move(hull.points);
        g->polygons = std::move(hull.polygons);
        std::copy(hull.centre, hull.centre + 3, g->centre);
        g->fatness = fatness;
        g->dimensions[0] = static_cast<MeReal>(g->points.size() / 3);
    }
    return g;
}

McdGeometryID McdTriangleListCreate(McdFrameworkID f, const MeVector3 lowest,
                                    const MeVector3 highest, int maxTriangles,
                                    McdTriangleListGeneratorFn generator)
{
    McdGeometryID g = NewGeometry(f, McdTypeTriangleList);
    if (g != nullptr) {
        for (int a = 0; a < 3; ++a) {
            g->lowest[a] = lowest[a];
            g->highest[a] = highest[a];
        }
        g->maxTriangles = maxTriangles;
        g->dimensions[0] = static_cast<MeReal>(maxTriangles);
        g->generator = generator;
    }
    return g;
}

void McdTriangleListSetTriangleMaxCount(McdGeometryID g, int count)
{
    g->maxTriangles = count;
    g->dimensions[0] = static_cast<MeReal>(count);
}

void McdGeometrySetUserData(McdGeometryID g, void* data)
{
    g->userData = data;
}

void* McdGeometryGetUserData(McdGeometryID g)
{
    return g == nullptr ? nullptr : g->userData;
}

McdGeometryType McdGeometryGetType(McdGeometryID g)
{
    return g->type;
}

void McdGeometryGetDimensions(McdGeometryID g, MeVector3 dimensions)
{
    for (int a = 0; a < 3; ++a) {
        dimensions[a] = g->dimensions[a];
    }
}

void McdGeometryDestroy(McdGeometryID g)
{
    if (g == nullptr || g->destroyed) {
        return;
    }
    g->destroyed = true;
    g->userData = nullptr;
    g->generator = nullptr;
    --g->framework->geometries;
}

McdModelID McdModelCreate(McdGeometryID g)
{
    if (g == nullptr || g->destroyed || g->framework->models >= g->framework->maxModels) {
        return nullptr;
    }
    MstUniverse* universe = KarmaKit::UniverseOf(g->framework);
    auto model = std::make_unique<_McdModel>();
    model->geometry = g;
    if (!KarmaKit::BuildGeom(*model)) {
        return nullptr;
    }
    ++g->users;
    ++g->framework->models;
    universe->models.push_back(std::move(model));
    return universe->models.back().get();
}

void McdModelDestroy(McdModelID m)
{
    if (m == nullptr) {
        return;
    }
    if (m->space != nullptr) {
        McdSpaceRemoveModel(m->space, m);
    }
    if (m->retired) {
        return;
    }
    McdFramework* f = m->geometry->framework;
    MstUniverse* universe = KarmaKit::UniverseOf(f);
    KarmaKit::ReleaseModel(*m);
    --m->geometry->users;
    --f->models;
    // A model may be destroyed from a callback of the step (a "Collision" handler releasing its
    // body): the step's pairs still point at it, so the record goes only when the space gathers
    // its pairs again.
    m->retired = true;
    m->fixedPose = nullptr;
    auto& models = universe->models;
    const auto held = std::find_if(models.begin(), models.end(),
                                   [m](const auto& model) { return model.get() == m; });
    if (held != models.end()) {
        universe->retiredModels.push_back(std::move(*held));
        models.erase(held);
    }
}

void McdModelSetBody(McdModelID m, MdtBodyID body)
{
    m->body = body;
    dGeomSetBody(m->geom, body != nullptr ? body->id : nullptr);
    if (body != nullptr && m->geometry->type == McdTypeCylinder) {
        dMatrix3 r;
        CylinderOffset(r);
        dGeomSetOffsetRotation(m->geom, r);
    }
    if (body != nullptr) {
        // The geom sits at its place in the body's frame, which is the centre-of-mass offset
        // back from ODE's body origin.
        dReal c[3] = {0, 0, 0};
        if (m->geometry->type == McdTypeConvexMesh) {
            c[0] = m->geometry->centre[0];
            c[1] = m->geometry->centre[1];
            c[2] = m->geometry->centre[2];
        }
        const MeReal* com = body->centerOfMass;
        if (c[0] != 0 || c[1] != 0 || c[2] != 0 || com[0] != 0 || com[1] != 0 || com[2] != 0) {
            dGeomSetOffsetPosition(m->geom, c[0] - com[0], c[1] - com[1], c[2] - com[2]);
        }
    }
}

MdtBodyID McdModelGetBody(McdModelID m)
{
    return m->body;
}

McdGeometryID McdModelGetGeometry(McdModelID m)
{
    return m->geometry;
}

void McdModelSetMaterial(McdModelID m, int material)
{
    m->material = material;
}

int McdModelGetMaterial(McdModelID m)
{
    return m->material;
}

namespace {

// Moves a fixed model to its pose (a model with a body moves with it).
void PlaceModel(_McdModel& model)
{
    McdModelID m = &model;
    if (m->body != nullptr || m->fixedPose == nullptr) {
        return;
    }
    // A fixed model takes its pose from the 16 floats (row vectors; ODE's transpose). A pose
    // that is not finite is not taken: the model stays where it was.
    const MeReal* pose = m->fixedPose;
    if (!std::all_of(pose, pose + 16, [](MeReal v) { return std::isfinite(v); }) ||
        !KarmaKit::Within(KarmaKit::WorldLimit, {pose[12], pose[13], pose[14]})) {
        return;
    }
    dMatrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            r[4 * row + column] = pose[4 * column + row];
        }
        r[4 * row + 3] = 0.0;
    }
    if (m->geometry->type == McdTypeCylinder) {
        dMatrix3 offset;
        dMatrix3 turned;
        CylinderOffset(offset);
        dMultiply0_333(turned, r, offset);
        std::copy(turned, turned + 12, r);
    }
    // A convex hull's middle lies away from the model's origin, turned with the model.
    dReal at[3] = {pose[12], pose[13], pose[14]};
    if (m->geometry->type == McdTypeConvexMesh) {
        const dReal* c = m->geometry->centre;
        for (int row = 0; row < 3; ++row) {
            at[row] += r[4 * row] * c[0] + r[4 * row + 1] * c[1] + r[4 * row + 2] * c[2];
        }
    }
    dGeomSetPosition(m->geom, at[0], at[1], at[2]);
    dGeomSetRotation(m->geom, r);
}

} // namespace

void McdModelUpdate(McdModelID m)
{
    if (m == nullptr) {
        return;
    }
    if (m->geometry->type == McdTypeTriangleList) {
        RefreshTriangleMesh(*m);
    }
    PlaceModel(*m);
}

MeBool McdSpaceInsertModel(McdSpaceID space, McdModelID m)
{
    if (space == nullptr || m == nullptr || m->space != nullptr) {
        return 0;
    }
    dSpaceAdd(space->id, m->geom);
    m->space = space;
    space->models.push_back(m);
    return 1;
}

MeBool McdSpaceRemoveModel(McdSpaceID space, McdModelID m)
{
    if (space == nullptr || m == nullptr || m->space != space) {
        return 0;
    }
    dSpaceRemove(space->id, m->geom);
    KarmaKit::ForgetContacts(*space, m);
    m->space = nullptr;
    space->models.erase(std::remove(space->models.begin(), space->models.end(), m),
                        space->models.end());
    return 1;
}

void McdSpaceUpdateAll(McdSpaceID space)
{
    // Only poses: a triangle list's triangles are asked for again by McdModelUpdate alone, so
    // that an unchanged mesh costs nothing per step however large it is.
    for (McdModelID m : space->models) {
        PlaceModel(*m);
    }
}

namespace {

// Every pair is kept, so that no body falls through what holds it in a crowded pile; those
// beyond the limit are marked and counted.
void AddPair(McdSpace& space, _McdModelPair pair)
{
    if (static_cast<int>(space.pairs.size()) >= space.maxPairs) {
        pair.beyondLimit = true;
        ++space.pairsBeyondLimit;
    }
    space.pairs.push_back(pair);
}

void CollectPair(void* data, dGeomID a, dGeomID b)
{
    auto* space = static_cast<McdSpace*>(data);
    _McdModelPair pair;
    pair.model1 = static_cast<McdModelID>(dGeomGetData(a));
    pair.model2 = static_cast<McdModelID>(dGeomGetData(b));
    // A triangle list is always the second model of its pair.
    if (pair.model1->geometry->type == McdTypeTriangleList) {
        std::swap(pair.model1, pair.model2);
    }
    AddPair(*space, pair);
}

} // namespace

namespace {

// Where a model's body goes over a time t of the coming step: its velocity and gravity taken as
// they are now, integrated as the world step does (velocity first, then position).
void PathOffset(const McdModelID m, const dReal gravity[3], dReal t, dReal offset[3])
{
    const MdtBodyID body = m->body;
    if (body == nullptr || !dBodyIsEnabled(body->id)) {
        offset[0] = offset[1] = offset[2] = 0.0;
        return;
    }
    const dReal* v = dBodyGetLinearVel(body->id);
    const bool gravityOn = dBodyGetGravityMode(body->id) != 0;
    for (int a = 0; a < 3; ++a) {
        offset[a] = v[a] * t + (gravityOn ? gravity[a] * t * t : 0.0);
    }
}

// The shortest side of a model's box, at least 2 cm: how far it can move per sample without
// passing through a thin model unseen.
dReal Thickness(const dReal box[6])
{
    const dReal shortest = std::min({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
    return std::isfinite(shortest) ? std::max(shortest, dReal(0.02)) : dReal(0.02);
}

bool BoxesOverlap(const dReal a[6], const dReal b[6])
{
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] &&
           b[4] <= a[5];
}

// Bodies moving less than this per step are not followed along their path.
constexpr dReal SlowMotion = 0.01;

// Adds the pairs that a fast body's path over the step leads into and whose boxes do not
// overlap now (the space found those already).
void CollectSweptPairs(McdSpace& space, MeReal step)
{
    const std::size_t n = space.models.size();
    if (!(step > 0.0f) || n < 2) {
        return;
    }
    dVector3 gravity;
    dWorldGetGravity(space.universe->world.id, gravity);
    struct Reach {
        dReal box[6];
        dReal swept[6];
        bool fast;
    };
    std::vector<Reach> reach(n);
    bool anyFast = false;
    for (std::size_t i = 0; i < n; ++i) {
        Reach& r = reach[i];
        dGeomGetAABB(space.models[i]->geom, r.box);
        dReal offset[3];
        PathOffset(space.models[i], gravity, step, offset);
        r.fast = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] +
                           offset[2] * offset[2]) > SlowMotion;
        for (int a = 0; a < 3; ++a) {
            r.swept[2 * a] = std::min(r.box[2 * a], r.box[2 * a] + offset[a]);
            r.swept[2 * a + 1] = std::max(r.box[2 * a + 1], r.box[2 * a + 1] + offset[a]);
        }
        anyFast = anyFast || r.fast;
    }
    if (!anyFast) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!reach[i].fast) {
            continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || (reach[j].fast && j < i) ||
                BoxesOverlap(reach[i].box, reach[j].box) ||
                !BoxesOverlap(reach[i].swept, reach[j].swept)) {
                continue;
            }
            _McdModelPair pair;
            pair.model1 = space.models[i];
            pair.model2 = space.models[j];
            if (pair.model1->geometry->type == McdTypeTriangleList) {
                std::swap(pair.model1, pair.model2);
            }
            pair.swept = true;
            AddPair(space, pair);
        }
    }
}

// Whether the boxes of the two models (as they are now) overlap with their bodies moved along
// their paths by the time t: two models whose boxes part there cannot touch there.
bool BoxesMeetAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
                 const dReal box2[6])
{
    constexpr dReal Margin = 1e-4;
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, t, first);
    PathOffset(pair->model2, gravity, t, second);
    for (int a = 0; a < 3; ++a) {
        if (box1[2 * a] + first[a] > box2[2 * a + 1] + second[a] + Margin ||
            box2[2 * a] + second[a] > box1[2 * a + 1] + first[a] + Margin) {
            return false;
        }
    }
    return true;
}

// Whether the two models touch with their bodies moved along their paths by the time t.
bool TouchAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
             const dReal box2[6])
{
    if (!BoxesMeetAt(pair, gravity, t, box1, box2)) {
        return false;
    }
    McdModelID models[2] = {pair->model1, pair->model2};
    dVector3 start[2];
    for (int k = 0; k < 2; ++k) {
        if (models[k]->body == nullptr) {
            continue;
        }
        const dReal* p = dBodyGetPosition(models[k]->body->id);
        dReal offset[3];
        PathOffset(models[k], gravity, t, offset);
        start[k][0] = p[0];
        start[k][1] = p[1];
        start[k][2] = p[2];
        dBodySetPosition(models[k]->body->id, p[0] + offset[0], p[1] + offset[1],
                         p[2] + offset[2]);
    }
    dContactGeom contact;
    bool touch = dCollide(pair->model1->geom, pair->model2->geom, 1, &contact,
                          sizeof(dContactGeom)) > 0;
    if (!touch && KarmaKit::CylinderAndBox(*pair)) {
        dContactGeom found[8];
        bool apart = false;
        touch = KarmaKit::HullContacts(*pair->model1, *pair->model2, found, 8, apart) > 0 ||
                !apart;
    }
    for (int k = 0; k < 2; ++k) {
        if (models[k]->body != nullptr) {
            dBodySetPosition(models[k]->body->id, start[k][0], start[k][1], start[k][2]);
        }
    }
    return touch;
}

} // namespace

void McdSpacePathUpdate(McdSpaceID space, MeReal step)
{
    // The pairs of the last step go: nothing points at the models destroyed since any more.
    space->universe->retiredModels.clear();
    McdSpaceUpdateAll(space);
    ++space->step;
    KarmaKit::ForgetStaleContacts(*space);
    space->pairs.clear();
    space->groups.clear();
    space->pairsBeyondLimit = 0;
    dSpaceCollide(space->id, space, &CollectPair);
    CollectSweptPairs(*space, step);
}

int McdSpaceGetPairsBeyondLimit(McdSpaceID space)
{
    return space->pairsBeyondLimit;
}

int McdSpaceGetPairLimit(McdSpaceID space)
{
    return space->maxPairs;
}

void McdSpacePairIteratorBegin(McdSpaceID, McdSpacePairIterator* iterator)
{
    iterator->next = 0;
}

void McdModelPairContainerReset(McdModelPairContainer* container)
{
    container->count = 0;
}

MeBool McdSpaceGetPairs(McdSpaceID space, McdSpacePairIterator* iterator,
                        McdModelPairContainer* container)
{
    const int total = static_cast<int>(space->pairs.size());
    while (iterator->next < total && container->count < McdModelPairContainer::BatchSize) {
        container->pairs[container->count++] =
            &space->pairs[static_cast<std::size_t>(iterator->next++)];
    }
    return iterator->next < total ? 1 : 0;
}

MeReal McdPairSafeTime(McdModelPairID pair, MeReal step)
{
    if (pair == nullptr || pair->model1 == nullptr || pair->model2 == nullptr ||
        !KarmaKit::PairAlive(*pair) || !(step > 0.0f) || !std::isfinite(step)) {
        return step;
    }
    dVector3 gravity = {0, 0, 0, 0};
    const McdSpace* space = pair->model1->space != nullptr ? pair->model1->space
                                                           : pair->model2->space;
    if (space != nullptr) {
        dWorldGetGravity(space->universe->world.id, gravity);
    }
    // How far the two move against each other over the step, and how thin the thinner is.
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, step, first);
    PathOffset(pair->model2, gravity, step, second);
    const dReal dx = first[0] - second[0];
    const dReal dy = first[1] - second[1];
    const dReal dz = first[2] - second[2];
    const dReal travel = std::sqrt(dx * dx + dy * dy + dz * dz);
    dReal box1[6];
    dReal box2[6];
    dGeomGetAABB(pair->model1->geom, box1);
    dGeomGetAABB(pair->model2->geom, box2);
    const dReal thin = std::min(Thickness(box1), Thickness(box2));
    // Moving less than half the thinner model per step, the two cannot pass through each other:
    // the contacts of the next step catch them.
    if (!std::isfinite(travel) || travel <= thin / 2) {
        return step;
    }
    // Samples half the thinner model apart along the path, then bisection between the last
    // free sample and the first touching one; the touching end is answered, so the next step
    // starts in contact.
    constexpr int MostSamples = 256;
    const int samples = static_cast<int>(std::min<dReal>(std::ceil(travel / (thin / 2)),
                                                         MostSamples));
    dReal free = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const dReal t = step * static_cast<dReal>(i) / samples;
        if (!TouchAt(pair, gravity, t, box1, box2)) {
            free = t;
            continue;
        }
        dReal touch = t;
        for (int k = 0; k < 12; ++k) {
            const dReal middle = (free + touch) / 2;
            (TouchAt(pair, gravity, middle, box1, box2) ? touch : free) = middle;
        }
        return static_cast<MeReal>(touch);
    }
    return step;
}

MeBool McdSpaceGetLineSegIntersection(McdSpaceID space, const MeVector3 start,
                                      const MeVector3 end, McdLineSegIntersectResult* result)
{
    result->model = nullptr;
    result->distance = 1e25f;
    const dReal dx = end[0] - start[0];
    const dReal dy = end[1] - start[1];
    const dReal dz = end[2] - start[2];
    const dReal length = dSqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return 0;
    }
    dGeomID ray = dCreateRay(nullptr, length);
    dGeomRaySet(ray, start[0], start[1], start[2], dx / length, dy / length, dz / length);
    for (McdModelID m : space->models) {
        dContactGeom contact;
        if (dCollide(ray, m->geom, 1, &contact, sizeof(dContactGeom)) > 0 &&
            contact.depth < result->distance) {
            result->model = m;
            result->distance = static_cast<MeReal>(contact.depth);
            for (int a = 0; a < 3; ++a) {
                result->position[a] = static_cast<MeReal>(contact.pos[a]);
                result->normal[a] = static_cast<MeReal>(contact.normal[a]);
            }
        }
    }
    dGeomDestroy(ray);
    return result->model != nullptr ? 1 : 0;
}
