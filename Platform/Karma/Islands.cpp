// The world's step by islands: the bodies joined by contacts are advanced together, by the
// smallest safe time among them, so that a pair held back by a time of impact holds back no
// one else.

#include "Karma/KitState.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The shortest step the world takes, however small the safe times.
constexpr MeReal MinimumStep = 1e-4f;

// One solver step of the enabled bodies. The iterative solver always gives an answer, where
// the exact one can fail on the redundant contacts of a stack and leave them unsolved.
void SolveStep(MdtWorld& world, MeReal time)
{
    // The solver takes its constraints in an order shuffled by ODE's process-wide generator:
    // seeded the same way every step, a world moves the same whatever ran before it.
    dRandSetSeed(0);
    dWorldQuickStep(world.id, time);
}

// The world's bodies joined by this step's contacts: the island index of each body.
std::vector<std::size_t> Islands(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    std::map<dBodyID, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) {
        index[world.bodies[i]->id] = i;
    }
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) {
        parent[i] = i;
    }
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            i = parent[i] = parent[parent[i]];
        }
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const dBodyID id = world.bodies[i]->id;
        for (int j = 0; j < dBodyGetNumJoints(id); ++j) {
            const dJointID joint = dBodyGetJoint(id, j);
            for (int k = 0; k < 2; ++k) {
                const auto other = index.find(dJointGetBody(joint, k));
                if (other != index.end()) {
                    parent[root(other->second)] = root(i);
                }
            }
        }
    }
    std::vector<std::size_t> islands(n);
    for (std::size_t i = 0; i < n; ++i) {
        islands[i] = root(i);
    }
    return islands;
}

// The time each body is advanced by: the smallest safe time in its island, never more than the
// step and never less than the kit's shortest step.
std::vector<MeReal> IslandTimes(const MdtWorld& world, MeReal step)
{
    const std::vector<std::size_t> islands = Islands(world);
    std::vector<MeReal> smallest(islands.size(), step);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        MeReal& s = smallest[islands[i]];
        s = std::min(s, world.bodies[i]->safeTime);
    }
    const MeReal shortest = std::min(step, MinimumStep);
    std::vector<MeReal> times(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        times[i] = std::max(smallest[islands[i]], shortest);
    }
    return times;
}

// Islands held back to different times are stepped apart: each time in turn with only the
// bodies of its islands enabled. Bodies disabled before stay so, and so do those ODE switches
// off as resting.
void StepIslandsApart(MdtWorld& world, const std::vector<MeReal>& times,
                      const std::vector<MeReal>& distinct)
{
    const std::size_t n = world.bodies.size();
    std::vector<bool> enabled(n);
    for (std::size_t i = 0; i < n; ++i) {
        enabled[i] = dBodyIsEnabled(world.bodies[i]->id) != 0;
    }
    // Bodies are woken only when they were parked here: waking restarts a body's countdown to
    // rest, so an awake body keeps its progress, and a resting body that a stepped island woke
    // through a contact stays awake, as a whole-world step leaves it.
    const auto wake = [](dBodyID id) {
        if (!dBodyIsEnabled(id)) {
            dBodyEnable(id);
        }
    };
    std::vector<bool> rested(n, false);
    std::vector<bool> woken(n, false);
    for (MeReal t : distinct) {
        for (std::size_t i = 0; i < n; ++i) {
            const dBodyID id = world.bodies[i]->id;
            if (enabled[i] && times[i] == t && !rested[i]) {
                wake(id);
            } else if (dBodyIsEnabled(id)) {
                dBodyDisable(id); // parked: another island's time, or already stepped
            }
        }
        SolveStep(world, t);
        for (std::size_t i = 0; i < n; ++i) {
            const bool awake = dBodyIsEnabled(world.bodies[i]->id) != 0;
            if (enabled[i] && times[i] == t && !awake) {
                rested[i] = true;
            } else if (!enabled[i] && awake) {
                woken[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const dBodyID id = world.bodies[i]->id;
        if ((enabled[i] && !rested[i]) || woken[i]) {
            wake(id);
        } else if (dBodyIsEnabled(id)) {
            dBodyDisable(id);
        }
    }
}

} // namespace

namespace KarmaKit {

void StepIslands(MdtWorld& world, MeReal step)
{
    const bool held = std::any_of(world.bodies.begin(), world.bodies.end(),
                                  [step](const auto& body) { return body->safeTime < step; });
    if (!held) {
        // Nothing is held back (the common case): one step of the whole world.
        SolveStep(world, step);
        return;
    }
    const std::vector<MeReal> times = IslandTimes(world, step);
    std::vector<MeReal> distinct = times;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() <= 1) {
        // Every island takes the same time: one step of the whole world.
        SolveStep(world, distinct.empty() ? step : distinct.front());
    } else {
        StepIslandsApart(world, times, distinct);
    }
}

} // namespace KarmaKit
