// One simulation frame of the physics kit (pairs in batches, contacts, world step) with a pile
// of boxes resting on a fixed floor, as the physics universe runs it every frame.

#include "Karma/Mst.h"

#include <benchmark/benchmark.h>

namespace {

void Frame(McdSpaceID space, MdtWorldID world, MstBridgeID bridge, float step)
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
    }
    MdtWorldStep(world, step);
}

void BM_FrameWithRestingBoxes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MstUniverseSizes sizes = MstUniverseDefaultSizes;
    sizes.dynamicsBodiesMaxCount = 50;
    sizes.collisionPairsMaxCount = 150;
    MstUniverseID universe = MstUniverseCreate(&sizes);
    MdtWorldID world = MstUniverseGetWorld(universe);
    McdSpaceID space = MstUniverseGetSpace(universe);
    MstBridgeID bridge = MstUniverseGetBridge(universe);
    McdFrameworkID framework = MstUniverseGetFramework(universe);
    MdtWorldSetGravity(world, 0.0f, -9.81f, 0.0f);
    MdtWorldSetAutoDisable(world, 0);
    float floorPose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    MstFixedModelCreate(universe, McdBoxCreate(framework, 100.0f, 1.0f, 100.0f), floorPose);
    McdGeometryID box = McdBoxCreate(framework, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        MdtBodyID body = MdtBodyCreate(world);
        McdModelID model = McdModelCreate(box);
        McdModelSetBody(model, body);
        MstAutoSetMassProperties(model, 1.0f);
        MdtBodySetPosition(body, 1.5f * static_cast<float>(i % 7), 0.5f + (i / 7), 0.0f);
        McdSpaceInsertModel(space, model);
    }
    // Let the pile settle so the frames measured have resting contacts.
    for (int i = 0; i < 50; ++i) {
        Frame(space, world, bridge, 0.02f);
    }
    for (auto _ : state) {
        Frame(space, world, bridge, 0.02f);
    }
    state.SetItemsProcessed(state.iterations() * count);
    MstUniverseDestroy(universe);
}

BENCHMARK(BM_FrameWithRestingBoxes)->Arg(10)->Arg(50);

} // namespace
