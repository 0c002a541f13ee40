#pragma once
// The kit's own records behind its handles (private to the kit's sources). The simulation itself
// runs on ODE: bodies are ODE bodies, models carry ODE geoms, the space is an ODE space.

#include "Karma/Mst.h"

#include <ode/ode.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct MdtBody {
    dBodyID id = nullptr;
    MdtWorld* world = nullptr;
    MeReal pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MeReal centerOfMass[3] = {0, 0, 0};
    MeReal safeTime;
    // Copies the ODE pose into the 16 pose floats.
    void RefreshPose();
};

struct MdtWorld {
    dWorldID id = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<std::unique_ptr<MdtBody>> bodies;
    int maxBodies = 0;
    MeReal time = 0.0f;
};

struct MdtContactGroup {
    std::vector<dContactGeom> contacts;
};

struct McdFramework {
    MstUniverse* universe = nullptr;
    int maxModels = 0;
    int maxGeometries = 0;
    int models = 0;
    int geometries = 0;
    bool convexRegistered = false;
    bool convexInteractions = false;
};

struct _McdGeometry {
    McdFramework* framework = nullptr;
    McdGeometryType type = McdTypeBox;
    MeReal dimensions[3] = {0, 0, 0};
    void* userData = nullptr;
    // Triangle list.
    McdTriangleListGeneratorFn generator = nullptr;
    int maxTriangles = 0;
    MeReal lowest[3] = {0, 0, 0};
    MeReal highest[3] = {0, 0, 0};
    // Convex hull: ODE planes (a, b, c, d), points (x, y, z) and polygons (3, i, j, k).
    std::vector<dReal> planes;
    std::vector<dReal> points;
    std::vector<unsigned int> polygons;
    MeReal fatness = 0.0f;
    // Where the hull's middle lies from the model's origin (the points are kept about it).
    dReal centre[3] = {0, 0, 0};
    // Models using the geometry, and whether its owner destroyed it already.
    int users = 0;
    bool destroyed = false;
};

struct _McdModel {
    McdGeometryID geometry = nullptr;
    dGeomID geom = nullptr;
    MdtBodyID body = nullptr;
    int material = 0;
    MeMatrix4Ptr fixedPose = nullptr;
    McdSpaceID space = nullptr;
    // Triangle list: the mesh built from the triangles the generator handed out.
    dTriMeshDataID meshData = nullptr;
    std::vector<dReal> meshVertices;
    std::vector<dTriIndex> meshIndices;
};

struct McdSpace {
    MstUniverse* universe = nullptr;
    dSpaceID id = nullptr;
    std::vector<McdModelID> models;
    int maxPairs = 0;
    // Pairs and contact groups of the current step (deques keep their addresses).
    std::deque<_McdModelPair> pairs;
    std::deque<MdtContactGroup> groups;
};

struct MstBridge {
    int maxMaterials = 0;
    int lastMaterial = 0;
    std::map<std::pair<int, int>, MstPerPairCBPtr> callbacks;
    std::map<std::pair<int, int>, MdtContactParams> params;
};

struct MstUniverse {
    MdtWorld world;
    McdFramework framework;
    McdSpace space;
    MstBridge bridge;
    std::vector<std::unique_ptr<_McdModel>> models;
    std::vector<std::unique_ptr<_McdGeometry>> geometries;
};

namespace KarmaKit {

// Positions, sizes and velocities beyond this are outside any scene; ODE's space aborts the
// process on boxes far beyond it, so nothing of that size reaches ODE.
constexpr dReal WorldLimit = 1e7;
// Forces and torques beyond this are refused.
constexpr dReal ForceLimit = 1e12;

// Every value finite and at most `limit` in size.
inline bool Within(dReal limit, std::initializer_list<dReal> values)
{
    for (dReal v : values) {
        if (!(v >= -limit && v <= limit)) {
            return false;
        }
    }
    return true;
}

// Starts ODE for one more kit universe (the first starts it) and closes it for one fewer (the
// last closes it).
void InitOde();
void CloseOde();
// The universe that owns a framework, a space or a world.
MstUniverse* UniverseOf(McdFramework* framework);
MstUniverse* UniverseOf(McdSpace* space);
// Frees a model's ODE objects and its hold on its geometry.
void ReleaseModel(_McdModel& model);
// Builds the ODE geom of a model from its geometry; false when none can be made.
bool BuildGeom(_McdModel& model);
// Builds the hull of the points into the geometry; false when they span no volume.
bool BuildHull(_McdGeometry& geometry, const MeReal (*points)[3], int count);
// The unordered key of two ids.
inline std::pair<int, int> PairKey(int a, int b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

} // namespace KarmaKit
