#pragma once
// Collision side of the physics kit: the framework, geometries, models, the space and its model
// pairs, and line-segment queries.

#include "Karma/Mdt.h"

struct McdFramework;
struct McdSpace;
struct _McdGeometry;
struct _McdModel;
struct _McdModelPair;
struct _McdUserTriangle;
using McdFrameworkID = McdFramework*;
using McdSpaceID = McdSpace*;
using McdGeometryID = _McdGeometry*;
using McdModelID = _McdModel*;
using McdModelPairID = _McdModelPair*;

// One pair of models whose boxes overlap; the first two fields are its models.
struct _McdModelPair {
    McdModelID model1 = nullptr;
    McdModelID model2 = nullptr;
    // The contacts of the pair in this step; none when neither model has a dynamics body.
    MdtContactGroupID responseData = nullptr;
    // True when the boxes do not overlap yet but a fast model's path over the step meets the
    // other's box.
    bool swept = false;
    // True for the pairs beyond the space's pair limit: they collide like the others, but the
    // material callback does not hear of them.
    bool beyondLimit = false;
};

// What the collision processing hands to a material-pair callback.
struct McdIntersectResult {
    McdModelPairID pair = nullptr;
    int contactCount = 0;
};

// A triangle handed out by a triangle-list callback.
struct _McdUserTriangle {
    MeReal* vertices[3] = {nullptr, nullptr, nullptr};
    MeReal* normal = nullptr;
    void* triangleData = nullptr;
    int reserved = 0;
    int flags = 0;
};

// Asked by the kit for the triangles of a triangle list near a position; fills at most `maximum`
// records and returns how many it filled.
using McdTriangleListGeneratorFn = int (*)(McdModelPairID pair, _McdUserTriangle* triangles,
                                           MeReal position[3], MeReal radius, int maximum);

// Nearest hit of a line segment.
struct McdLineSegIntersectResult {
    McdModelID model = nullptr;
    MeVector3 position = {0, 0, 0};
    MeVector3 normal = {0, 0, 0};
    MeReal distance = 1e25f;
};

// Pair iteration of a space: where the next batch starts.
struct McdSpacePairIterator {
    int next = 0;
};

// A batch of model pairs taken from a space.
struct McdModelPairContainer {
    static constexpr int BatchSize = 32;
    McdModelPairID pairs[BatchSize] = {};
    int count = 0;
};

// Geometry type names.
enum McdGeometryType { McdTypeBox, McdTypeSphere, McdTypeCylinder, McdTypeConvexMesh,
                       McdTypeTriangleList };

// --- Framework: registration of the convex-mesh type and its tests
KARMA_API int McdConvexMeshRegisterType(McdFrameworkID framework);
KARMA_API void McdConvexMeshPrimitivesRegisterInteractions(McdFrameworkID framework);
KARMA_API MeBool McdFrameworkHasType(McdFrameworkID framework, const char* name);
// The geometries and models the framework holds now, and the most it holds at once.
KARMA_API int McdFrameworkGetGeometryCount(McdFrameworkID framework);
KARMA_API int McdFrameworkGetGeometryLimit(McdFrameworkID framework);
KARMA_API int McdFrameworkGetModelLimit(McdFrameworkID framework);

// --- Geometries (null when the framework has no room)
KARMA_API McdGeometryID McdBoxCreate(McdFrameworkID f, MeReal x, MeReal y, MeReal z);
KARMA_API McdGeometryID McdSphereCreate(McdFrameworkID f, MeReal radius);
// A cylinder with its height along y.
KARMA_API McdGeometryID McdCylinderCreate(McdFrameworkID f, MeReal radius, MeReal height);
// The convex hull of the points; null when they span no volume.
KARMA_API McdGeometryID McdConvexMeshCreateHull(McdFrameworkID f, const MeReal (*points)[3],
                                                int count, MeReal fatness);
KARMA_API McdGeometryID McdTriangleListCreate(McdFrameworkID f, const MeVector3 lowest,
                                              const MeVector3 highest, int maxTriangles,
                                              McdTriangleListGeneratorFn generator);
KARMA_API void McdTriangleListSetTriangleMaxCount(McdGeometryID g, int count);
KARMA_API void McdGeometrySetUserData(McdGeometryID g, void* data);
KARMA_API void* McdGeometryGetUserData(McdGeometryID g);
KARMA_API McdGeometryType McdGeometryGetType(McdGeometryID g);
// Box: extents; sphere: radius in [0]; cylinder: radius, height; convex: hull vertex count in [0];
// triangle list: the maximum triangle count in [0].
KARMA_API void McdGeometryGetDimensions(McdGeometryID g, MeVector3 dimensions);
// Marks the geometry destroyed: no model can be made on it any more. Its record stays with the
// universe, so models made on it before stay valid until they are destroyed.
KARMA_API void McdGeometryDestroy(McdGeometryID g);

// --- Models (null when the framework holds its largest number of models)
KARMA_API McdModelID McdModelCreate(McdGeometryID g);
KARMA_API void McdModelDestroy(McdModelID m);
KARMA_API void McdModelSetBody(McdModelID m, MdtBodyID body);
KARMA_API MdtBodyID McdModelGetBody(McdModelID m);
KARMA_API McdGeometryID McdModelGetGeometry(McdModelID m);
KARMA_API void McdModelSetMaterial(McdModelID m, int material);
KARMA_API int McdModelGetMaterial(McdModelID m);
// Moves the model to its body's pose (or its fixed pose). A triangle list asks its generator for
// its triangles again and rebuilds its mesh when they changed.
KARMA_API void McdModelUpdate(McdModelID m);

// --- Space
KARMA_API MeBool McdSpaceInsertModel(McdSpaceID space, McdModelID m);
KARMA_API MeBool McdSpaceRemoveModel(McdSpaceID space, McdModelID m);
// Moves every fixed model to its pose (triangle lists keep their triangles).
KARMA_API void McdSpaceUpdateAll(McdSpaceID space);
// Moves every fixed model to its pose and finds the pairs whose boxes overlap for the coming step, and the pairs
// that a fast body's path over the step leads into (marked swept).
KARMA_API void McdSpacePathUpdate(McdSpaceID space, MeReal step);
// How many of the pairs gathered by the last update lie beyond the space's pair limit.
KARMA_API int McdSpaceGetPairsBeyondLimit(McdSpaceID space);
// The space's pair limit.
KARMA_API int McdSpaceGetPairLimit(McdSpaceID space);
KARMA_API void McdSpacePairIteratorBegin(McdSpaceID space, McdSpacePairIterator* iterator);
KARMA_API void McdModelPairContainerReset(McdModelPairContainer* container);
// Fills the container with the next batch; true when pairs are left over.
KARMA_API MeBool McdSpaceGetPairs(McdSpaceID space, McdSpacePairIterator* iterator,
                                  McdModelPairContainer* container);
// The time into the step at which the pair's models first touch when their bodies go on at
// their present velocities (and gravity), found by sampling the path and bisecting; the whole
// step when they do not touch within it or move too little to pass through each other. A pair
// already touching (contacts found this step) is advanced no farther than half the thinner
// model when its surfaces come together fast.
KARMA_API MeReal McdPairSafeTime(McdModelPairID pair, MeReal step);
KARMA_API MeBool McdSpaceGetLineSegIntersection(McdSpaceID space, const MeVector3 start,
                                                const MeVector3 end,
                                                McdLineSegIntersectResult* result);
