#pragma once
// The world's bodies by their place in its list, and groups of them joined pair by pair: the
// islands a step solves together and the groups whose heaviest body sets how stiff their
// contacts are.

#include "Karma/KitState.h"

#include <cstddef>
#include <map>
#include <vector>

namespace KarmaKit {

// Where each of the world's bodies stands in its list.
inline std::map<const MdtBody*, std::size_t> BodyIndex(const MdtWorld& world)
{
    std::map<const MdtBody*, std::size_t> index;
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        index[world.bodies[i].get()] = i;
    }
    return index;
}

// Groups of the bodies 0 to n - 1, each at first alone; joining two merges their groups. A
// group is named by one of its bodies.
class BodyGroups {
public:
    explicit BodyGroups(std::size_t n) : parent_(n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            parent_[i] = i;
        }
    }
    std::size_t Of(std::size_t i)
    {
        while (parent_[i] != i) {
            i = parent_[i] = parent_[parent_[i]];
        }
        return i;
    }
    // The group of `a` joins that of `b`.
    void Join(std::size_t a, std::size_t b)
    {
        const std::size_t to = Of(b);
        parent_[Of(a)] = to;
    }

private:
    std::vector<std::size_t> parent_;
};

} // namespace KarmaKit
