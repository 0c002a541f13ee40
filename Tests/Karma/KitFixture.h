#pragma once
// A kit universe with the plug-in's sizes, destroyed after each test.

#include "Karma/Mst.h"

#include <gtest/gtest.h>

namespace KarmaTest {

class KitFixture : public ::testing::Test {
protected:
    KitFixture()
    {
        MstUniverseSizes sizes = MstUniverseDefaultSizes;
        sizes.dynamicsBodiesMaxCount = 3;
        sizes.materialsMaxCount = 4;
        universe = MstUniverseCreate(&sizes);
        world = MstUniverseGetWorld(universe);
        space = MstUniverseGetSpace(universe);
        bridge = MstUniverseGetBridge(universe);
        framework = MstUniverseGetFramework(universe);
        MdtWorldSetGravity(world, 0.0f, -9.81f, 0.0f);
        MdtWorldSetAutoDisable(world, 0);
        McdConvexMeshRegisterType(framework);
    }
    ~KitFixture() override { MstUniverseDestroy(universe); }

    // One frame as the plug-in's universe runs it: pairs, contacts, times of impact, step.
    void Step(float step = 0.02f)
    {
        McdSpacePathUpdate(space, step);
        McdSpacePairIterator iterator;
        McdSpacePairIteratorBegin(space, &iterator);
        McdModelPairContainer pairs;
        bool more = true;
        while (more) {
            McdModelPairContainerReset(&pairs);
            more = McdSpaceGetPairs(space, &iterator, &pairs) != 0;
            MstHandleCollisions(&pairs, space, world, bridge);
            for (int i = 0; i < pairs.count; ++i) {
                McdModelPairID pair = pairs.pairs[i];
                if (pair->responseData == nullptr ||
                    MdtContactGroupGetCount(pair->responseData) != 0) {
                    continue;
                }
                const MeReal safe = McdPairSafeTime(pair, step);
                for (McdModelID model : {pair->model1, pair->model2}) {
                    MdtBodyID body = McdModelGetBody(model);
                    if (body != nullptr && MdtBodyGetSafeTime(body) > safe) {
                        MdtBodySetSafeTime(body, safe);
                    }
                }
            }
        }
        MdtWorldStep(world, step);
    }

    // The space's pairs for a step, the first batch of them.
    McdModelPairContainer FirstPairs(float step)
    {
        McdSpacePathUpdate(space, step);
        McdSpacePairIterator iterator;
        McdSpacePairIteratorBegin(space, &iterator);
        McdModelPairContainer pairs;
        McdModelPairContainerReset(&pairs);
        McdSpaceGetPairs(space, &iterator, &pairs);
        return pairs;
    }

    // A dynamic model on the geometry at the position, inserted into the space.
    McdModelID Dynamic(McdGeometryID geometry, float x, float y, float z)
    {
        MdtBodyID body = MdtBodyCreate(world);
        McdModelID model = McdModelCreate(geometry);
        McdModelSetBody(model, body);
        MstAutoSetMassProperties(model, 1.0f);
        MdtBodySetPosition(body, x, y, z);
        McdSpaceInsertModel(space, model);
        return model;
    }

    // A fixed model at the position (the pose array lives as long as the fixture).
    McdModelID Fixed(McdGeometryID geometry, float x, float y, float z)
    {
        float* pose = poses[poseCount++];
        for (int i = 0; i < 16; ++i) {
            pose[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        pose[12] = x;
        pose[13] = y;
        pose[14] = z;
        return MstFixedModelCreate(universe, geometry, pose);
    }

    float Height(McdModelID model)
    {
        return MdtBodyGetTransformPtr(McdModelGetBody(model))[13];
    }

    MstUniverseID universe = nullptr;
    MdtWorldID world = nullptr;
    McdSpaceID space = nullptr;
    MstBridgeID bridge = nullptr;
    McdFrameworkID framework = nullptr;
    float poses[4][16] = {};
    int poseCount = 0;
};

} // namespace KarmaTest
