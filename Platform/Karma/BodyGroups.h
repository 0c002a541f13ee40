#pragma once
// The world's bodies by their place in its list, and groups of them joined pair by pair: the
// islands a step solves together and the groups whose heaviest body sets how stiff their
// contacts are.

#include "Karma/KitState.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace KarmaKit {

// Where each of the world's bodies stands in its list: the bodies in the order of their
// addresses beside their places, a body found by halving. Made a few times each step, so kept
// in one list rather than a node for each body.
class BodyIndex {
public:
    using Entry = std::pair<const MdtBody*, std::size_t>;
    using Iterator = std::vector<Entry>::const_iterator;
    explicit BodyIndex(const MdtWorld& world)
    {
        entries_.reserve(world.bodies.size());
        for (std::size_t i = 0; i < world.bodies.size(); ++i) {
            entries_.emplace_back(world.bodies[i].get(), i);
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return std::less<const MdtBody*>()(a.first, b.first);
        });
    }
    // The entry of the body, or end() for one not in the world.
    Iterator find(const MdtBody* body) const
    {
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), body,
                                         [](const Entry& e, const MdtBody* b) {
                                             return std::less<const MdtBody*>()(e.first, b);
                                         });
        return at != entries_.end() && at->first == body ? at : entries_.end();
    }
    Iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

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
