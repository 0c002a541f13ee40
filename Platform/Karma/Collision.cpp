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

bool Finite(MeReal v)
{
    return std::isfinite(v);
}

// Rotation that turns ODE's cylinder axis (z) onto the kit's (y).
void CylinderOffset(dMatrix3 r)
{
    dRFromAxisAndAngle(r, 1, 0, 0, -M_PI / 2);
}

// Builds the mesh of a triangle list from the triangles its generator hands out.
void BuildTriangleMesh(_McdModel& model)
{
    _McdGeometry& g = *model.geometry;
    const int maximum = std::max(g.maxTriangles, 0);
    std::vector<_McdUserTriangle> records(static_cast<std::size_t>(maximum));
    int count = 0;
    if (g.generator != nullptr && maximum > 0) {
        _McdModelPair pair;
        pair.model2 = &model;
        MeReal centre[3] = {(g.lowest[0] + g.highest[0]) / 2, (g.lowest[1] + g.highest[1]) / 2,
                            (g.lowest[2] + g.highest[2]) / 2};
        count = g.generator(&pair, records.data(), centre, 1e25f, maximum);
        count = std::clamp(count, 0, maximum);
    }
    model.meshVertices.clear();
    model.meshIndices.clear();
    for (int i = 0; i < count; ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            const MeReal* v = records[static_cast<std::size_t>(i)].vertices[corner];
            for (int a = 0; a < 3; ++a) {
                model.meshVertices.push_back(v != nullptr ? v[a] : 0.0);
            }
            model.meshIndices.push_back(static_cast<dTriIndex>(model.meshIndices.size()));
        }
    }
    if (model.meshIndices.empty()) {
        // An empty list collides with nothing: one degenerate triangle keeps ODE content.
        model.meshVertices.assign(9, 0.0);
        model.meshIndices = {0, 1, 2};
    }
    model.meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildDouble(model.meshData, model.meshVertices.data(), 3 * sizeof(dReal),
                                static_cast<int>(model.meshVertices.size() / 3),
                                model.meshIndices.data(),
                                static_cast<int>(model.meshIndices.size()),
                                3 * sizeof(dTriIndex));
    model.geom = dCreateTriMesh(nullptr, model.meshData, nullptr, nullptr, nullptr);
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
        model.geom = dCreateConvex(nullptr, g.planes.data(),
                                   static_cast<unsigned int>(g.planes.size() / 4),
                                   g.points.data(),
                                   static_cast<unsigned int>(g.points.size() / 3),
                                   g.polygons.data());
        break;
    case McdTypeTriangleList:
        BuildTriangleMesh(model);
        break;
    }
    if (model.geom != nullptr) {
        dGeomSetData(model.geom, &model);
    }
    return model.geom != nullptr;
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
    McdFramework* f = m->geometry->framework;
    MstUniverse* universe = KarmaKit::UniverseOf(f);
    KarmaKit::ReleaseModel(*m);
    --m->geometry->users;
    --f->models;
    auto& models = universe->models;
    models.erase(std::remove_if(models.begin(), models.end(),
                                [m](const auto& held) { return held.get() == m; }),
                 models.end());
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

void McdModelUpdate(McdModelID m)
{
    if (m == nullptr || m->body != nullptr || m->fixedPose == nullptr) {
        return;
    }
    // A fixed model takes its pose from the 16 floats (row vectors; ODE's transpose).
    const MeReal* pose = m->fixedPose;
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
    dGeomSetPosition(m->geom, pose[12], pose[13], pose[14]);
    dGeomSetRotation(m->geom, r);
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
    m->space = nullptr;
    space->models.erase(std::remove(space->models.begin(), space->models.end(), m),
                        space->models.end());
    return 1;
}

void McdSpaceUpdateAll(McdSpaceID space)
{
    for (McdModelID m : space->models) {
        McdModelUpdate(m);
    }
}

namespace {

void CollectPair(void* data, dGeomID a, dGeomID b)
{
    auto* space = static_cast<McdSpace*>(data);
    if (static_cast<int>(space->pairs.size()) >= space->maxPairs) {
        return;
    }
    _McdModelPair pair;
    pair.model1 = static_cast<McdModelID>(dGeomGetData(a));
    pair.model2 = static_cast<McdModelID>(dGeomGetData(b));
    // A triangle list is always the second model of its pair.
    if (pair.model1->geometry->type == McdTypeTriangleList) {
        std::swap(pair.model1, pair.model2);
    }
    space->pairs.push_back(pair);
}

} // namespace

void McdSpacePathUpdate(McdSpaceID space, MeReal)
{
    McdSpaceUpdateAll(space);
    space->pairs.clear();
    space->groups.clear();
    dSpaceCollide(space->id, space, &CollectPair);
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

MeReal McdPairSafeTime(McdModelPairID, MeReal step)
{
    // No time-of-impact test for any geometry pair: the whole step is safe.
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
