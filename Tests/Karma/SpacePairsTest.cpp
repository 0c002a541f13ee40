// The space pairs every two models whose boxes overlap, once each, and no others: small and
// large boxes strewn over a wide stretch, a slab under them all and one far off.

#include "Karma/KitState.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace {

TEST(KitSpacePairsTest, PairsAreTheModelsWhoseBoxesOverlap)
{
    MstUniverseSizes sizes = MstUniverseDefaultSizes;
    MstUniverseID universe = MstUniverseCreate(&sizes);
    McdFrameworkID f = MstUniverseGetFramework(universe);
    McdSpaceID space = MstUniverseGetSpace(universe);
    constexpr int Strewn = 60;
    // A fixed model keeps its pose's address.
    std::vector<std::array<float, 16>> poses(Strewn + 2);
    std::vector<McdModelID> models;
    // Each box as lowest and highest per axis, interleaved.
    std::vector<std::array<dReal, 6>> boxes;
    const auto place = [&](float w, float h, float d, float x, float y, float z) {
        std::array<float, 16>& pose = poses[models.size()];
        pose = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        models.push_back(MstFixedModelCreate(universe, McdBoxCreate(f, w, h, d), pose.data()));
        // The kit's frame has z negated against ODE's; a box about its centre is the same.
        boxes.push_back({x - w / 2, x + w / 2, y - h / 2, y + h / 2, z - d / 2, z + d / 2});
    };
    // Boxes from 0.1 m to 3 m wide over 20 m by 20 m, up to 4 m high, at places a fixed
    // sequence gives.
    unsigned int seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int i = 0; i < Strewn; ++i) {
        const float w = 0.1f + 2.9f * next();
        const float h = 0.1f + 2.9f * next();
        const float d = 0.1f + 2.9f * next();
        const float x = -10.0f + 20.0f * next();
        const float y = 4.0f * next();
        const float z = -10.0f + 20.0f * next();
        place(w, h, d, x, y, z);
    }
    place(40.0f, 1.0f, 40.0f, 0.0f, -0.4f, 0.0f);
    place(1.0f, 1.0f, 1.0f, 1e6f, 0.0f, -1e6f);

    std::set<std::pair<McdModelID, McdModelID>> expected;
    for (std::size_t i = 0; i < models.size(); ++i) {
        for (std::size_t k = i + 1; k < models.size(); ++k) {
            if (KarmaKit::BoxesOverlap(boxes[i].data(), boxes[k].data())) {
                expected.insert({models[i], models[k]});
            }
        }
    }
    McdSpacePathUpdate(space, 0.02f);
    McdSpacePairIterator iterator;
    McdSpacePairIteratorBegin(space, &iterator);
    McdModelPairContainer pairs;
    std::set<std::pair<McdModelID, McdModelID>> found;
    int total = 0;
    bool more = true;
    while (more) {
        McdModelPairContainerReset(&pairs);
        more = McdSpaceGetPairs(space, &iterator, &pairs) != 0;
        for (int i = 0; i < pairs.count; ++i) {
            // Inserted first, first in its pair.
            found.insert({pairs.pairs[i]->model1, pairs.pairs[i]->model2});
            ++total;
        }
    }
    EXPECT_GT(expected.size(), std::size_t(20)) << "too few boxes overlap to tell";
    EXPECT_EQ(found, expected);
    EXPECT_EQ(total, int(found.size())) << "a pair came twice";
    MstUniverseDestroy(universe);
}

} // namespace
