// How stiff the contacts of a step are. ODE's softness (CFM) gives way by force, so one fixed
// softness lets a heavy body sink into what holds it (a 1000 t crate by metres) and a light
// crate under a steel one be pressed through the floor. Each contact is therefore made as stiff
// for the heaviest body it may have to carry as a 1 kg pair's: the heaviest body of its group,
// the bodies joined to one another through this step's pairs. Bodies of other groups never
// touch it and do not change how it is solved: a far stiffer contact than its bodies need
// leaves the iterative solver too few passes to settle a tower of light crates.

#include "Karma/BodyGroups.h"
#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How soft a contact is for a body of 1 kg; heavier groups get stiffer contacts in proportion.
constexpr dReal SoftnessPerKilogram = 1e-5;
// The share of its mass a group keeps from one step to the next once its heaviest body has left
// it: the stiffness fades over some seconds (a thousandfold in about 350 steps).
constexpr dReal Lately = 0.98;

dReal MassOf(const MdtBody& body)
{
    dMass mass;
    dBodyGetMass(body.id, &mass);
    return std::isfinite(mass.mass) ? mass.mass : 0.0;
}

// A body that moves with the pair's contacts: none for a fixed model, a body its owner holds
// or carries, or one destroyed earlier in the step. Those hold the others as the floor does and
// join no group.
MdtBody* Moving(McdModelID model)
{
    MdtBody* body = model->body;
    return body != nullptr && !body->disabledByOwner && !body->retired && !model->retired &&
                   !KarmaKit::Carried(*body)
               ? body
               : nullptr;
}

} // namespace

namespace KarmaKit {

void NoteGroupMasses(const McdSpace& space, MdtWorld& world)
{
    if (world.groupMassesNoted) {
        return;
    }
    world.groupMassesNoted = true;
    const BodyIndex index(world);
    const std::size_t n = world.bodies.size();
    BodyGroups groups(n);
    for (const _McdModelPair& pair : space.pairs) {
        const MdtBody* a = Moving(pair.model1);
        const MdtBody* b = Moving(pair.model2);
        if (a == nullptr || b == nullptr) {
            continue;
        }
        const auto ia = index.find(a);
        const auto ib = index.find(b);
        if (ia != index.end() && ib != index.end()) {
            groups.Join(ia->second, ib->second);
        }
    }
    // A group is as heavy as its heaviest body, or as the heaviest that was in it lately: a
    // heavy body bouncing or rolling on a heap leaves it and meets it again some steps later,
    // and contacts that changed their stiffness a thousandfold each time kept the heap from
    // settling.
    std::vector<dReal> heaviest(n, 0.0);
    dReal worldHeaviest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const dReal own = MassOf(*world.bodies[i]);
        dReal& h = heaviest[groups.Of(i)];
        h = std::max({h, own, Lately * world.bodies[i]->groupMass});
        worldHeaviest = std::max(worldHeaviest, own);
    }
    // A group lighter than 1 kg is made as stiff as a 1 kg one, or, in a world of lighter
    // bodies only, as stiff as its heaviest body needs: a 10 cm crate alone on the floor, at a
    // contact a thousand times softer, was flipped over by its own bounce.
    const dReal lightest = std::min(worldHeaviest, dReal(1));
    for (std::size_t i = 0; i < n; ++i) {
        world.bodies[i]->groupMass = std::max(heaviest[groups.Of(i)], lightest);
    }
}

dReal SoftnessFor(dReal mass, dReal perKilogram)
{
    const dReal own = perKilogram > 0.0 && std::isfinite(perKilogram) ? perKilogram
                                                                     : SoftnessPerKilogram;
    return mass > 0.0 ? own / mass : own;
}

} // namespace KarmaKit
