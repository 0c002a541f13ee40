// The world's step by islands: the bodies joined by contacts are advanced together, by the
// smallest safe time among them, so that a pair held back by a time of impact holds back no
// one else.

#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>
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

// The step of the world as its bodies are now: one solver step, or one per distinct time when
// islands are held back.
void StepAsTheyAre(MdtWorld& world, MeReal step)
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

// The most a body holding up a heavier one is solved as lighter than it. The iterative solver
// passes a heavy body's weight through a far lighter one too slowly: a light crate under a steel
// one is pressed through the floor. A body lighter than that share of the heaviest body it holds
// up (Collisions.cpp notes which) is solved for the step as if that share heavy; its forces grow
// with it, so that gravity and applied forces move it as before. Only a body underneath is made
// heavier: one leaning on or lying on a heavy body would push it with its grown weight, and a
// light crate leaning on a row of heavy ones would shove them along the floor.
constexpr dReal LargestMassRatio = 5.0;

struct Scaled {
    dBodyID id;
    dMass mass;
};

// Makes each awake body that holds up a body far heavier than itself heavier for the step, its
// accumulated force and torque in proportion; answers the bodies changed with their own masses.
std::vector<Scaled> LiftLightBodies(MdtWorld& world)
{
    std::vector<Scaled> scaled;
    const dReal ratio = LargestMassRatio;
    for (const auto& body : world.bodies) {
        const dBodyID id = body->id;
        if (!dBodyIsEnabled(id)) {
            continue;
        }
        dMass own;
        dBodyGetMass(id, &own);
        const dReal heaviest = body->carries;
        if (!(own.mass > 0.0) || !(heaviest > ratio * own.mass) || !std::isfinite(heaviest)) {
            continue;
        }
        const dReal factor = heaviest / (ratio * own.mass);
        scaled.push_back({id, own});
        dMass lifted = own;
        dMassAdjust(&lifted, own.mass * factor);
        dBodySetMass(id, &lifted);
        const dReal* f = dBodyGetForce(id);
        dBodySetForce(id, f[0] * factor, f[1] * factor, f[2] * factor);
        const dReal* t = dBodyGetTorque(id);
        dBodySetTorque(id, t[0] * factor, t[1] * factor, t[2] * factor);
    }
    return scaled;
}

} // namespace

namespace KarmaKit {

void StepIslands(MdtWorld& world, MeReal step)
{
    const std::vector<Scaled> scaled = LiftLightBodies(world);
    StepAsTheyAre(world, step);
    // Each lifted body gets its own mass back; its velocity is what the step gave it. What each
    // body held up is noted afresh by the next step's contacts.
    for (const Scaled& s : scaled) {
        dBodySetMass(s.id, &s.mass);
    }
    for (const auto& body : world.bodies) {
        body->carries = 0.0;
    }
}

} // namespace KarmaKit
