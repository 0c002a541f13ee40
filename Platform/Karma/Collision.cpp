// The kit's geometries and models: the ODE geoms built for them and their place in the space.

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
    model.inWorld.built = false;
    model.meshIndices.clear();
    for (std::size_t i = 0; i < model.meshVertices.size() / 3; ++i) {
        model.meshIndices.push_back(static_cast<dTriIndex>(i));
    }
    if (model.meshIndices.empty()) {
        // An empty list collides with nothing: one degenerate triangle keeps ODE content.
        model.meshVertices.assign(9, 0.0);
        model.meshIndices = {0, 1, 2};
    } else if (model.meshIndices.size() == 3) {
        // ODE's mesh tests find nothing against a mesh of a single triangle: a second one,
        // degenerate on its first corner, makes them work (the kit's own tests read the corners,
        // which stay one triangle's).
        model.meshIndices.insert(model.meshIndices.end(), {0, 0, 0});
    }
    KarmaKit::ReleaseBackMesh(model);
    dTriMeshDataID previous = model.meshData;
    model.meshData = KarmaKit::MeshData(model.meshVertices, model.meshIndices);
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

dTriMeshDataID MeshData(const std::vector<dReal>& vertices, const std::vector<dTriIndex>& indices)
{
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildDouble(data, vertices.data(), 3 * sizeof(dReal),
                                static_cast<int>(vertices.size() / 3), indices.data(),
                                static_cast<int>(indices.size()), 3 * sizeof(dTriIndex));
    return data;
}

namespace {

// Destroys a geom and the mesh data it was made of (either may be none).
void Destroy(dGeomID& geom, dTriMeshDataID& data)
{
    if (geom != nullptr) {
        dGeomDestroy(geom);
        geom = nullptr;
    }
    if (data != nullptr) {
        dGeomTriMeshDataDestroy(data);
        data = nullptr;
    }
}

} // namespace

void ReleaseBackMesh(_McdModel& model)
{
    Destroy(model.backGeom, model.backData);
    model.backIndices.clear();
}

void ReleaseModel(_McdModel& model)
{
    ReleaseBackMesh(model);
    Destroy(model.geom, model.meshData);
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

int McdFrameworkGetGeometryCount(McdFrameworkID framework)
{
    return framework->geometries;
}

int McdFrameworkGetGeometryLimit(McdFrameworkID framework)
{
    return framework->maxGeometries;
}

int McdFrameworkGetModelLimit(McdFrameworkID framework)
{
    return framework->maxModels;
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
