// The world's step by islands: the bodies joined by contacts are advanced together, by the
// smallest safe time among them, so that a pair held back by a time of impact holds back no
// one else.

#include "Karma/BodyGroups.h"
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
void SolveStep(MdtWorld& world, MeReal time, int iterations = KarmaKit::SolverIterations)
{
    // The solver takes its constraints in an order shuffled by ODE's process-wide generator,
    // seeded from the world's own count of solver steps: a world moves the same whatever ran
    // before it, and each step takes another order. Seeded alike every step, a resting stack
    // was solved in the same order every step, its bodies left with the same small error in
    // their speeds every step, and that error added up: a tower of hull crates crept sideways
    // some centimetres a minute until it fell.
    dRandSetSeed(world.solves++);
    dWorldSetQuickStepNumIterations(world.id, iterations);
    const std::vector<MdtBody*> carried = KarmaKit::TakeUpCarried(world);
    dWorldQuickStep(world.id, time);
    KarmaKit::PutDownCarried(carried);
    dWorldSetQuickStepNumIterations(world.id, KarmaKit::SolverIterations);
}

// A stack this many bodies high, each resting on the one below, is solved in a pass of its own
// with more solver iterations: the iterative solver starts each step from nothing, and the
// weight of the bodies above reaches the lowest ones only after about as many passes over the
// contacts as the stack is high. Too few, and the stack sinks into itself each step, is pushed
// apart again, and a tower of crates rocks until it falls. Lower stacks, as in ordinary heaps
// and piles, stand with the world's iterations while they move (a still one: StillStack).
constexpr int TallStack = 6;
// Iterations for each body of a tall stack's height, and the most any stack gets.
constexpr int IterationsPerLayer = 40;
constexpr int MostIterations = 600;

int IterationsFor(int height)
{
    return height >= TallStack
               ? std::clamp(IterationsPerLayer * height, KarmaKit::SolverIterations, MostIterations)
               : KarmaKit::SolverIterations;
}

// A stack at least this high whose island is still (every body in it slower than StillSpeed, in
// m/s and rad/s) is solved with as many iterations for each body of its height as a tall stack,
// never fewer than the world's: the same weight reaches its lowest bodies only after as many
// passes. Left short of that, a still stack's contacts were solved loosely every step, and the
// error walked it: a tower of five crates crept several centimetres in ten minutes. While the
// stack moves, it takes the world's iterations.
constexpr int StillStack = 2;
constexpr dReal StillSpeed = 0.1;

int IterationsFor(int height, bool still)
{
    if (!still || height < StillStack || height >= TallStack) {
        return IterationsFor(height);
    }
    return std::clamp(IterationsPerLayer * height, KarmaKit::SolverIterations, MostIterations);
}

// Whether the body moves slower than a still stack's bodies.
bool Still(const MdtBody& body)
{
    const dReal* v = dBodyGetLinearVel(body.id);
    const dReal* w = dBodyGetAngularVel(body.id);
    const dReal most = StillSpeed * StillSpeed;
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < most &&
           w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < most;
}

// How high the stack each body stands in is: 1 for a body holding up no body, else one more
// than the highest body it holds up (Collisions.cpp notes which). A loop of bodies each holding
// up the next (bodies leaning on one another) counts each body once.
std::vector<int> StackHeights(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    if (std::none_of(world.bodies.begin(), world.bodies.end(),
                     [](const auto& body) { return !body->holdsUp.empty(); })) {
        return std::vector<int>(n, 1);
    }
    const KarmaKit::BodyIndex index(world);
    // 0: not worked out yet; -1: being worked out (a loop back to it adds nothing).
    std::vector<int> heights(n, 0);
    const auto height = [&](std::size_t i, const auto& self) -> int {
        if (heights[i] != 0) {
            return std::max(heights[i], 0);
        }
        heights[i] = -1;
        int above = 0;
        for (const MdtBody* held : world.bodies[i]->holdsUp) {
            const auto found = index.find(held);
            if (found != index.end()) {
                above = std::max(above, self(found->second, self));
            }
        }
        heights[i] = above + 1;
        return heights[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        height(i, height);
    }
    return heights;
}

// The earth's gravity, for which the stack heights above are set.
constexpr dReal EarthGravity = 9.81;

// The heights as the solver meets them: under gravity stronger than the earth's, each step
// brings the bodies of a stack that much more weight to carry, and a stack needs the iterations
// of one that much higher (a tower of four crates falls under gravity 50 with the world's
// iterations). Under the earth's gravity or less, the heights themselves.
std::vector<int> HeightsForGravity(const MdtWorld& world, std::vector<int> heights)
{
    dVector3 g;
    dWorldGetGravity(world.id, g);
    const dReal share = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) / EarthGravity;
    if (!(share > 1.0) || !std::isfinite(share)) {
        return heights;
    }
    const dReal most = MostIterations; // any height past this gets the most iterations anyway
    for (int& h : heights) {
        // A body holding up none is no stack, whatever the gravity.
        // Rounded to the nearest: the earth's gravity as a float is a hair above EarthGravity.
        h = h > 1 ? static_cast<int>(std::lround(std::min(h * share, most))) : h;
    }
    return heights;
}

// A value for each body worked out from the bodies it holds up, depth first and each body once:
// `add(value so far, held body, its mass, its index, its own value)` joins one held body in
// (starting from 0), the last a call that works that body's value out only when asked. A loop of
// bodies each holding up the next meets a body still being worked out, which counts 0; a value
// that is not finite counts 0.
template <typename Add>
std::vector<dReal> OverHeldUp(const MdtWorld& world, const KarmaKit::BodyIndex& index, Add add)
{
    const std::size_t n = world.bodies.size();
    enum class State { Open, Working, Done };
    std::vector<State> states(n, State::Open);
    std::vector<dReal> values(n, 0.0);
    const auto value = [&](std::size_t i, const auto& self) -> dReal {
        if (states[i] != State::Open) {
            return values[i]; // done, or a loop back to a body being worked out: 0
        }
        states[i] = State::Working;
        dReal joined = 0.0;
        for (const MdtBody* held : world.bodies[i]->holdsUp) {
            const auto found = index.find(held);
            if (found == index.end()) {
                continue;
            }
            dMass mass;
            dBodyGetMass(held->id, &mass);
            const std::size_t j = found->second;
            joined = add(joined, *held, mass.mass, j, [&] { return self(j, self); });
        }
        values[i] = std::isfinite(joined) ? joined : 0.0;
        states[i] = State::Done;
        return values[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        value(i, value);
    }
    return values;
}

// The weight share of the bodies above that each body carries, as a mass: every body it holds
// up with all that body carries, shared evenly among the bodies holding that one up. A loop of
// bodies leaning on one another adds nothing, and neither does a body that a fixed model holds
// up too: its weight goes into the ground as it does for a body on the floor alone, with no
// stack to pass it down. Counted, a row of fallen dominoes, each lying on the floor by its foot
// and on the next by its top, made the last ones as heavy as the row before them; solved so
// heavy for a step and light again after it, they were shot along the floor.
std::vector<dReal> Loads(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    const KarmaKit::BodyIndex index(world);
    std::vector<int> holders(n, 0);
    for (const auto& body : world.bodies) {
        for (const MdtBody* held : body->holdsUp) {
            const auto found = index.find(held);
            if (found != index.end()) {
                ++holders[found->second];
            }
        }
    }
    return OverHeldUp(world, index, [&](dReal sum, const MdtBody& held, dReal mass, std::size_t j,
                                        const auto& carried) {
        if (held.onFixed) {
            return sum; // the fixed model under it takes its weight and all it carries
        }
        return sum + (mass + carried()) / holders[j];
    });
}

// The world's bodies joined by this step's contacts: the island index of each body.
std::vector<std::size_t> Islands(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    std::map<dBodyID, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) {
        index[world.bodies[i]->id] = i;
    }
    KarmaKit::BodyGroups groups(n);
    for (std::size_t i = 0; i < n; ++i) {
        const dBodyID id = world.bodies[i]->id;
        for (int j = 0; j < dBodyGetNumJoints(id); ++j) {
            const dJointID joint = dBodyGetJoint(id, j);
            for (int k = 0; k < 2; ++k) {
                const auto other = index.find(dJointGetBody(joint, k));
                if (other != index.end()) {
                    groups.Join(other->second, i);
                }
            }
        }
    }
    std::vector<std::size_t> islands(n);
    for (std::size_t i = 0; i < n; ++i) {
        islands[i] = groups.Of(i);
    }
    return islands;
}

// One solver pass: the time its bodies are advanced by and the iterations they are solved with.
struct Pass {
    MeReal time;
    int iterations;
    bool operator<(const Pass& o) const
    {
        return time < o.time || (time == o.time && iterations < o.iterations);
    }
    bool operator==(const Pass& o) const { return time == o.time && iterations == o.iterations; }
};

// The pass of each body: the smallest safe time in its island, never more than the step and
// never less than the kit's shortest step; the iterations its island's highest stack needs, and
// whether the island is still (`still`, by island index).
std::vector<Pass> IslandPasses(const MdtWorld& world, MeReal step,
                               const std::vector<std::size_t>& islands,
                               const std::vector<int>& highest, const std::vector<bool>& still)
{
    std::vector<MeReal> smallest(islands.size(), step);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        // A body its owner carries is not moved by the world: its safe time holds back none.
        if (!KarmaKit::Carried(*world.bodies[i])) {
            MeReal& s = smallest[islands[i]];
            s = std::min(s, world.bodies[i]->safeTime);
        }
    }
    const MeReal shortest = std::min(step, MinimumStep);
    std::vector<Pass> passes(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        passes[i] = {std::max(smallest[islands[i]], shortest),
                     IterationsFor(highest[i], still[islands[i]])};
    }
    return passes;
}

// The world's softness, which a contact's friction and rolling rows take, for a group as heavy:
// never softer than a 1 kg body's. A 24 t crate that a 12 t ball lying against it pushed sideways
// slid on at centimetres a second at the 1 kg softness, and a heavy ball wedged between two
// crates drove them apart.
void SoftenWorldFor(MdtWorld& world, dReal mass)
{
    dWorldSetCFM(world.id, KarmaKit::SoftnessFor(std::max(mass, dReal(1))));
}

// The heaviest group mass among the bodies of a pass: its solver rows are made that stiff.
dReal HeaviestGroup(const MdtWorld& world, const std::vector<Pass>& passes, const Pass& pass)
{
    dReal heaviest = 0.0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (passes[i] == pass) {
            heaviest = std::max(heaviest, world.bodies[i]->groupMass);
        }
    }
    return heaviest;
}

// Islands of different passes are stepped apart: each pass in turn with only the bodies of its
// islands enabled, and the world's softness (which a contact's friction and rolling take) for
// its own heaviest group. Bodies disabled before stay so, and so do those ODE switches off as resting.
void StepIslandsApart(MdtWorld& world, const std::vector<Pass>& passes,
                      const std::vector<Pass>& distinct)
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
    for (const Pass& pass : distinct) {
        for (std::size_t i = 0; i < n; ++i) {
            const dBodyID id = world.bodies[i]->id;
            if (enabled[i] && passes[i] == pass && !rested[i]) {
                wake(id);
            } else if (dBodyIsEnabled(id)) {
                dBodyDisable(id); // parked: another island's pass, or already stepped
            }
        }
        SoftenWorldFor(world, HeaviestGroup(world, passes, pass));
        SolveStep(world, pass.time, pass.iterations);
        for (std::size_t i = 0; i < n; ++i) {
            const bool awake = dBodyIsEnabled(world.bodies[i]->id) != 0;
            if (enabled[i] && passes[i] == pass && !awake) {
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

// The step of the world as its bodies are now: one solver step, or one per distinct pass when
// islands are held back or stack. `islands` is empty when neither.
void StepAsTheyAre(MdtWorld& world, MeReal step, const std::vector<std::size_t>& islands,
                   const std::vector<int>& highest, const std::vector<bool>& still)
{
    if (islands.empty()) {
        // Nothing is held back and nothing stacks high (the common case): one step of the
        // whole world.
        SolveStep(world, step);
        return;
    }
    const std::vector<Pass> passes = IslandPasses(world, step, islands, highest, still);
    std::vector<Pass> distinct = passes;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() <= 1) {
        // Every island takes the same pass: one step of the whole world.
        const Pass only =
            distinct.empty() ? Pass{step, KarmaKit::SolverIterations} : distinct.front();
        SolveStep(world, only.time, only.iterations);
    } else {
        StepIslandsApart(world, passes, distinct);
    }
}

// The highest stack in each body's island.
std::vector<int> HighestInIsland(const std::vector<std::size_t>& islands,
                                 const std::vector<int>& heights)
{
    std::vector<int> top(islands.size(), 0);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        top[islands[i]] = std::max(top[islands[i]], heights[i]);
    }
    std::vector<int> highest(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        highest[i] = top[islands[i]];
    }
    return highest;
}

// The most a body holding up a heavier one is solved as lighter than it. The iterative solver
// passes a heavy body's weight through a far lighter one too slowly: a light crate under a steel
// one is pressed through the floor. A body lighter than that share of the heaviest body it holds
// up, directly or through the bodies it holds up (Collisions.cpp notes which), is solved for the
// step as if that share heavy; its forces grow with it, so that gravity and applied forces move
// it as before. The same holds sideways: a light crate that a heavy one presses against a wall
// is pressed through the wall, and the heavy one through it, so a body pressed against a fixed
// model by a far heavier body is made heavier too, and so is one squeezed between two far
// heavier bodies, or pressed by a light body that a far heavier one pushes on (PressedBy). No
// other body is: one leaning on or lying on a heavy body would push it with its grown weight,
// and a light crate leaning on a row of heavy ones would shove them along the floor.
constexpr dReal LargestMassRatio = 5.0;

// A push this close to the opposite of a fixed model's push (within about 60 degrees) presses
// the body against that model.
constexpr dReal Opposite = -0.5;
// Against a fixed model holding the body up (its push within about 60 degrees of upright), a
// push within about 75 degrees of downwards presses the body into it. A light ball wedged under
// a heavy ball's flank meets its push about 60 degrees from upright, a body beside it taking the
// sideways share: counted only within 60 degrees, the ball was solved at its own mass and was
// pressed a quarter of its height into the floor. Against a wall the narrower reach holds: a
// heavy body leaning on a light one by a wall, counted so, made the heap rock without end.
constexpr dReal OppositeUnder = -0.25;
constexpr dReal HoldsUp = 0.5;
// Pushes within about 8 degrees of one another count as one.
constexpr dReal SameWay = 0.99;

// The mass of the moving body `other`, or 0 for a fixed model (null).
dReal PusherMass(dBodyID other)
{
    if (other == nullptr) {
        return 0.0;
    }
    dMass m;
    dBodyGetMass(other, &m);
    return m.mass;
}

// Notes a push along `normal` times `sign` on the body, by the moving body `by` of the mass
// given or, when `by` is null, by a fixed model. Pushes of one pusher the same way count once.
void NotePush(MdtBody& body, const dReal* normal, dReal sign, const MdtBody* by, dReal mass)
{
    const bool fixed = by == nullptr;
    const dReal d[3] = {normal[0] * sign, normal[1] * sign, normal[2] * sign};
    for (MdtBody::Push& p : body.pushes) {
        if (p.fixed == fixed && p.by == by &&
            p.direction[0] * d[0] + p.direction[1] * d[1] + p.direction[2] * d[2] > SameWay) {
            p.mass = std::max(p.mass, mass);
            return;
        }
    }
    body.pushes.push_back({{d[0], d[1], d[2], 0.0}, mass, fixed, by});
}

using KarmaKit::Along;

// A push on the pusher this close to the way it pushes on (within about 60 degrees) is passed
// on: the pusher is itself pushed that way.
constexpr dReal PassedOn = 0.5;

// The masses of all bodies' pushes in one list, each body's from `start[i]` on (a pile's step
// would otherwise make two small lists for each body).
struct Behind {
    std::vector<std::size_t> start;
    std::vector<dReal> values;
    const dReal* Of(std::size_t i) const { return values.data() + start[i]; }
};

// The mass behind each push by a moving body on each body (in the order of its pushes; 0 for a
// fixed model's): the pusher's own mass, or the mass behind a push on the pusher the same way
// if heavier. A heavy crate shoving a light ball into another light ball on the floor presses
// the lower ball as hard as the crate would: solved against the light ball's own mass only,
// the lower ball was pressed into the floor. A loop of bodies each pushing the next counts each
// push once; a fixed model pushing the pusher adds nothing (the push it ends in is weighed by
// the body pressed, not here).
Behind MassesBehind(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    const KarmaKit::BodyIndex index(world);
    enum class State { Open, Working, Done };
    Behind behind;
    behind.start.resize(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        behind.start[i + 1] = behind.start[i] + world.bodies[i]->pushes.size();
    }
    std::vector<State> states(behind.start[n], State::Open);
    std::vector<dReal>& values = behind.values;
    values.assign(behind.start[n], 0.0);
    const auto at = [&behind](std::size_t i, std::size_t k) { return behind.start[i] + k; };
    const auto value = [&](std::size_t i, std::size_t k, const auto& self) -> dReal {
        const std::size_t ik = at(i, k);
        if (states[ik] != State::Open) {
            return values[ik]; // done, or a loop back to a push being worked out
        }
        const MdtBody::Push& push = world.bodies[i]->pushes[k];
        if (push.fixed || !std::isfinite(push.mass)) {
            states[ik] = State::Done;
            return 0.0;
        }
        states[ik] = State::Working;
        values[ik] = push.mass;
        const auto found = index.find(push.by);
        if (found != index.end()) {
            const std::size_t j = found->second;
            const std::vector<MdtBody::Push>& onPusher = world.bodies[j]->pushes;
            for (std::size_t c = 0; c < onPusher.size(); ++c) {
                if (!onPusher[c].fixed &&
                    Along(onPusher[c].direction, push.direction) > PassedOn) {
                    values[ik] = std::max(values[ik], self(j, c, self));
                }
            }
        }
        states[ik] = State::Done;
        return values[ik];
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < world.bodies[i]->pushes.size(); ++k) {
            value(i, k, value);
        }
    }
    return behind;
}

// The share of the mass that pressed a body in the last step that still presses it, while a
// moving body pushes it still. What presses a body is noted afresh each step, and comes and goes
// as the bodies shift a hair: a light ball resting on the floor is found touching it in one step
// and a micrometre above it in the next, and a push passed on to it turns past PassedOn and
// back. Made heavier in one step and solved at its own mass in the next, while the heavy crate
// behind the light ball lying on it pushed on, a light ball on the floor was pressed 5 to 15 cm
// into it within a step. Halved each step, the press is gone within a few steps once nothing
// presses the body.
constexpr dReal PressKept = 0.5;

// The mass pressing the body between two pushes about opposite each other: a fixed model's
// and a moving body's, or two moving bodies' (a light crate on the floor between two heavy ones
// sliding together, solved at its own mass, was pressed into the floor and overrun by them).
// Each push by a moving body weighs as the mass behind it (`behind`); a fixed model's weighs as
// much as any, and the lighter of the two is the mass pressing. A body lying on a moving body
// counts only a fixed model's push against a moving body's, by that body's own mass: made
// heavier by a squeeze or by the bodies behind its pushers, its grown weight pressed the lighter
// body under it into the floor. 0 when nothing presses the body.
dReal PressedBy(const MdtBody& body, const dReal* behind, const dVector3 up)
{
    const std::vector<MdtBody::Push>& pushes = body.pushes;
    const auto rises = [&](const MdtBody::Push& p) { return Along(p.direction, up) > HoldsUp; };
    const bool onMoving = std::any_of(pushes.begin(), pushes.end(),
                                      [&](const MdtBody::Push& p) { return !p.fixed && rises(p); });
    dReal heaviest = 0.0;
    for (std::size_t a = 0; a < pushes.size(); ++a) {
        for (std::size_t b = a + 1; b < pushes.size(); ++b) {
            const MdtBody::Push& pa = pushes[a];
            const MdtBody::Push& pb = pushes[b];
            // Two fixed models, or one body touching this one on two sides, press it with
            // nothing that moves; a body lying on a moving one is not squeezed.
            if (pa.by == pb.by || (onMoving && !pa.fixed && !pb.fixed)) {
                continue;
            }
            const bool under = (pa.fixed && rises(pa)) || (pb.fixed && rises(pb));
            if (!(Along(pa.direction, pb.direction) < (under ? OppositeUnder : Opposite))) {
                continue;
            }
            const dReal wa = onMoving ? pa.mass : behind[a];
            const dReal wb = onMoving ? pb.mass : behind[b];
            heaviest = std::max(heaviest, pa.fixed ? wb : pb.fixed ? wa : std::min(wa, wb));
        }
    }
    return heaviest;
}

// The mass of the heaviest body each body holds up, directly or through the bodies it holds up
// (Collisions.cpp notes which). A heavy crate's weight goes down a column of light bodies to the
// floor: the body under a light crate that carries a steel one is pressed as hard as that crate,
// and solved at its own light mass it was pressed most of its height into the floor. A body held
// up weighs as much as the mass pressing it (`pressed`, PressedBy): the press goes down the
// column too, and a light ball holding up a light ball that a heavy crate pressed against a wall,
// solved at its own mass under the upper ball made heavier, was pressed 8 to 21 cm into the
// floor. A loop of bodies each holding up the next (bodies leaning on one another) counts each
// body once.
std::vector<dReal> HeaviestHeldUp(const MdtWorld& world, const std::vector<dReal>& pressed)
{
    const std::size_t n = world.bodies.size();
    std::vector<dReal> heaviest(n, 0.0);
    if (std::none_of(world.bodies.begin(), world.bodies.end(),
                     [](const auto& body) { return !body->holdsUp.empty(); })) {
        return heaviest;
    }
    const KarmaKit::BodyIndex index(world);
    return OverHeldUp(world, index, [&pressed](dReal most, const MdtBody&, dReal mass,
                                               std::size_t j, const auto& above) {
        return std::max({most, mass, pressed[j], above()});
    });
}

struct Scaled {
    dBodyID id;
    dMass mass;
};

// Makes each awake body that holds up a body far heavier than itself, or that such a body
// presses against a fixed model (in this step, or lately while pushed still: PressKept), heavier
// for the step, and each body of a tall stack as heavy as itself and its share of the bodies
// above it (`loads`, empty when nothing stacks high), its accumulated force and torque in
// proportion; answers the bodies changed with their own masses.
// Carrying its load's mass, a body low in a tower gives way to the bodies above it as the floor
// does, and the solver settles the tower from the bottom up in the step.
std::vector<Scaled> LiftLightBodies(MdtWorld& world, const std::vector<dReal>& loads)
{
    std::vector<Scaled> scaled;
    const dReal ratio = LargestMassRatio;
    // Worked out from the bodies' own masses, before any is made heavier.
    const Behind behind = MassesBehind(world);
    dVector3 up;
    KarmaKit::Upwards(world, up);
    // The mass pressing each awake body now or lately (a body at rest is not solved, and
    // presses no body under it harder); kept on the body for the next step.
    std::vector<dReal> pressed(world.bodies.size(), 0.0);
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        MdtBody& body = *world.bodies[i];
        if (dBodyIsEnabled(body.id) && !body.pushes.empty()) {
            const bool pushedOn = std::any_of(body.pushes.begin(), body.pushes.end(),
                                              [](const MdtBody::Push& p) { return !p.fixed; });
            const dReal lately = pushedOn ? PressKept * body.pressedLately : 0.0;
            pressed[i] = std::max(PressedBy(body, behind.Of(i), up), lately);
        }
        body.pressedLately = pressed[i];
    }
    const std::vector<dReal> held = HeaviestHeldUp(world, pressed);
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const MdtBody& body = *world.bodies[i];
        const dBodyID id = body.id;
        if (!dBodyIsEnabled(id)) {
            continue;
        }
        dMass own;
        dBodyGetMass(id, &own);
        const dReal heaviest = std::max({body.carries, held[i], pressed[i]});
        const dReal load = loads.empty() ? 0.0 : loads[i];
        if (!(own.mass > 0.0) || !std::isfinite(heaviest) || !std::isfinite(load)) {
            continue;
        }
        const dReal factor = std::max({heaviest / (ratio * own.mass), 1.0 + load / own.mass});
        if (!(factor > 1.0)) {
            continue;
        }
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
    const std::vector<int> heights = HeightsForGravity(world, StackHeights(world));
    const bool tall =
        std::any_of(heights.begin(), heights.end(), [](int h) { return h >= TallStack; });
    const bool held = std::any_of(world.bodies.begin(), world.bodies.end(),
                                  [step](const auto& body) { return body->safeTime < step; });
    const bool stacked =
        std::any_of(heights.begin(), heights.end(), [](int h) { return h >= StillStack; });
    std::vector<std::size_t> islands;
    std::vector<int> highest;
    std::vector<dReal> loads;
    std::vector<bool> still;
    if (tall || held || stacked) {
        islands = Islands(world);
        highest = HighestInIsland(islands, heights);
        // Whether each island (by its index) is still.
        still.assign(islands.size(), true);
        for (std::size_t i = 0; i < islands.size(); ++i) {
            if (!Still(*world.bodies[i])) {
                still[islands[i]] = false;
            }
        }
    }
    if (tall) {
        loads = Loads(world);
        for (std::size_t i = 0; i < loads.size(); ++i) {
            loads[i] = highest[i] >= TallStack ? loads[i] : 0.0;
        }
    }
    // The world's softness for its heaviest group; islands stepped apart take their own.
    dReal heaviest = 0.0;
    for (const auto& body : world.bodies) {
        heaviest = std::max(heaviest, body->groupMass);
    }
    SoftenWorldFor(world, heaviest);
    const std::vector<Scaled> scaled = LiftLightBodies(world, loads);
    StepAsTheyAre(world, step, islands, highest, still);
    // Each lifted body gets its own mass back; its velocity is what the step gave it. What each
    // body held up is noted afresh by the next step's contacts.
    for (const Scaled& s : scaled) {
        dBodySetMass(s.id, &s.mass);
    }
    ForgetStepNotes(world);
}

void ForgetStepNotes(MdtWorld& world)
{
    world.groupMassesNoted = false;
    for (const auto& body : world.bodies) {
        body->carries = 0.0;
        body->holdsUp.clear();
        body->onFixed = false;
        body->pushes.clear();
    }
}

void NotePushes(MdtBodyID b1, MdtBodyID b2, dBodyID first, dBodyID second,
                const std::vector<dContactGeom>& contacts)
{
    // Each body's mass is read once for all the pair's contacts.
    const dReal firstMass = PusherMass(first);
    const dReal secondMass = PusherMass(second);
    for (const dContactGeom& c : contacts) {
        if (first != nullptr) {
            NotePush(*b1, c.normal, 1.0, second == nullptr ? nullptr : b2, secondMass);
        }
        if (second != nullptr) {
            NotePush(*b2, c.normal, -1.0, first == nullptr ? nullptr : b1, firstMass);
        }
    }
}

} // namespace KarmaKit
