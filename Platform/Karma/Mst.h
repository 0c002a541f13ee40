#pragma once
// The kit universe: one world, one collision framework and space, and the bridge that turns
// model pairs into contacts with per-material-pair parameters and callbacks.

#include "Karma/Mcd.h"

struct MstUniverse;
struct MstBridge;
using MstUniverseID = MstUniverse*;
using MstBridgeID = MstBridge*;

struct MstUniverseSizes {
    int dynamicsBodiesMaxCount;
    int dynamicsConstraintsMaxCount;
    int collisionUserGeometryTypesMaxCount;
    int collisionModelsMaxCount;
    int collisionPairsMaxCount;
    int collisionGeometryInstancesMaxCount;
    int materialsMaxCount;
    MeReal lengthScale;
    MeReal massScale;
};

KARMA_API extern const MstUniverseSizes MstUniverseDefaultSizes;

// Called for a pair of materials once the pair's contacts are generated; returning 0 drops them.
using MstPerPairCBPtr = int (*)(McdIntersectResult* result, MdtContactGroupID contacts);

// Null when a size is not positive. The world starts with automatic disabling on.
KARMA_API MstUniverseID MstUniverseCreate(const MstUniverseSizes* sizes);
KARMA_API void MstUniverseDestroy(MstUniverseID universe);
KARMA_API MdtWorldID MstUniverseGetWorld(MstUniverseID universe);
KARMA_API McdSpaceID MstUniverseGetSpace(MstUniverseID universe);
KARMA_API MstBridgeID MstUniverseGetBridge(MstUniverseID universe);
KARMA_API McdFrameworkID MstUniverseGetFramework(MstUniverseID universe);

// A model without body at the pose (16 floats, kept by the caller), inserted and updated.
KARMA_API McdModelID MstFixedModelCreate(MstUniverseID universe, McdGeometryID g,
                                         MeMatrix4Ptr pose);
// Mass, centre of mass and inertia of the model's body from its geometry and a density.
KARMA_API void MstAutoSetMassProperties(McdModelID m, MeReal density);

// Material ids count from 1 (0 is the default material); -1 when the table is full.
KARMA_API int MstBridgeGetNewMaterial(MstBridgeID bridge);
KARMA_API int MstBridgeGetMaterialCount(MstBridgeID bridge);
// One entry per unordered pair; ignored for ids outside the table.
KARMA_API void MstBridgeSetPerPairCB(MstBridgeID bridge, int a, int b, MstPerPairCBPtr cb);
KARMA_API MstPerPairCBPtr MstBridgeGetPerPairCB(MstBridgeID bridge, int a, int b);
// The same parameters for (a, b) and (b, a); null outside the table.
KARMA_API MdtContactParamsID MstBridgeGetContactParams(MstBridgeID bridge, int a, int b);
// Generates the contacts of each pair of the batch and calls the material-pair callbacks.
KARMA_API void MstHandleCollisions(McdModelPairContainer* pairs, McdSpaceID space,
                                   MdtWorldID world, MstBridgeID bridge);
