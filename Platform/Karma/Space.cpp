// The space's pairs for a step: those whose boxes overlap and those a fast body's path leads
// into (SafeTime.cpp: the time each may move before it touches).

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Every pair is kept, so that no body falls through what holds it in a crowded pile; those
// beyond the limit are marked and counted.
void AddPair(McdSpace& space, _McdModelPair pair)
{
    if (static_cast<int>(space.pairs.size()) >= space.maxPairs) {
        pair.beyondLimit = true;
        ++space.pairsBeyondLimit;
    }
    space.pairs.push_back(pair);
}

void CollectPair(void* data, dGeomID a, dGeomID b)
{
    auto* space = static_cast<McdSpace*>(data);
    _McdModelPair pair;
    pair.model1 = static_cast<McdModelID>(dGeomGetData(a));
    pair.model2 = static_cast<McdModelID>(dGeomGetData(b));
    // A triangle list is always the second model of its pair.
    if (pair.model1->geometry->type == McdTypeTriangleList) {
        std::swap(pair.model1, pair.model2);
    }
    AddPair(*space, pair);
}

} // namespace

namespace KarmaKit {

void ForcePull(MdtBodyID body, dReal pull[3])
{
    pull[0] = pull[1] = pull[2] = 0.0;
    const dReal* force = dBodyGetForce(body->id);
    if (force[0] == 0.0 && force[1] == 0.0 && force[2] == 0.0) {
        return;
    }
    dMass mass;
    dBodyGetMass(body->id, &mass);
    if (mass.mass > 0.0) {
        for (int a = 0; a < 3; ++a) {
            pull[a] = force[a] / mass.mass;
        }
    }
}

// A crate flung hard at a ceiling close above it went through in the very step the force threw
// it, its path taken from its velocity before: the force counts in.
void PathOffset(const _McdModel* m, const dReal gravity[3], dReal t, dReal offset[3])
{
    const MdtBodyID body = m->body;
    if (body == nullptr || !dBodyIsEnabled(body->id)) {
        offset[0] = offset[1] = offset[2] = 0.0;
        return;
    }
    const dReal* v = dBodyGetLinearVel(body->id);
    const bool gravityOn = dBodyGetGravityMode(body->id) != 0;
    dReal pull[3];
    ForcePull(body, pull);
    for (int a = 0; a < 3; ++a) {
        offset[a] = v[a] * t + (pull[a] + (gravityOn ? gravity[a] : 0.0)) * t * t;
    }
}

} // namespace KarmaKit

namespace {

using KarmaKit::BoxesOverlap;
using KarmaKit::PathOffset;

// Bodies moving less than this per step are not followed along their path.
constexpr dReal SlowMotion = 0.01;

// How far a body's surface may swing out of its box (box: the model's box in the world) as it
// turns over the step: its spin times its reach from its centre, at most that reach. A ball
// turns within its own box. A pressed body (driven by a force of half its weight or more) is
// not followed for its turn, as the spinning touch leaves it: a 48 t crate rocking as it
// pressed a light ball into a wall was paired by its turn with the floor, and the light ball
// under the one it pressed sank 16 cm into the floor.
dReal Swing(const _McdModel& model, const dReal box[6], MeReal step, const dReal gravity[3])
{
    const MdtBodyID body = model.body;
    if (body == nullptr || !dBodyIsEnabled(body->id) || model.geometry->type == McdTypeSphere ||
        KarmaKit::Pressed(*body, gravity)) {
        return 0.0;
    }
    const dReal* w = dBodyGetAngularVel(body->id);
    const dReal* c = dBodyGetPosition(body->id);
    dReal reach = 0.0;
    for (int a = 0; a < 3; ++a) {
        const dReal far = std::max(std::fabs(box[2 * a] - c[a]), std::fabs(box[2 * a + 1] - c[a]));
        reach += far * far;
    }
    reach = std::sqrt(reach);
    const dReal swing = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) * step * reach;
    return std::isfinite(swing) ? std::min(swing, reach) : 0.0;
}

// Adds the pairs that a fast body's path over the step leads into and whose boxes do not
// overlap now (the space found those already), and those of a box or a hull thinner than
// ThinnestOnMesh with a triangle list its box meets taken that much larger: resting on a flat
// mesh, sunk into it as far as ODE lets a resting body sink, its box lies wholly under the
// mesh's, and unpaired it fell on through the floor.
void CollectSweptPairs(McdSpace& space, MeReal step)
{
    const std::size_t n = space.models.size();
    if (!(step > 0.0f) || n < 2) {
        return;
    }
    dVector3 gravity;
    dWorldGetGravity(space.universe->world.id, gravity);
    struct Reach {
        dReal box[6];
        dReal swept[6];
        bool fast;
        dReal thin; // how much larger its box is taken against a mesh
    };
    // Kept from step to step: a list this large, made afresh each step, had the allocator
    // gather up its small free blocks each time.
    static thread_local std::vector<Reach> kept;
    kept.assign(n, Reach{});
    Reach* const reach = kept.data();
    bool anyToPair = false;
    for (std::size_t i = 0; i < n; ++i) {
        Reach& r = reach[i];
        dGeomGetAABB(space.models[i]->geom, r.box);
        dReal offset[3];
        PathOffset(space.models[i], gravity, step, offset);
        // A spinning body's corners swing out of its box by as far as they go round.
        const dReal turn = Swing(*space.models[i], r.box, step, gravity);
        r.fast = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] +
                           offset[2] * offset[2]) > SlowMotion ||
                 turn > SlowMotion;
        for (int a = 0; a < 3; ++a) {
            r.swept[2 * a] = std::min(r.box[2 * a], r.box[2 * a] + offset[a]) - turn;
            r.swept[2 * a + 1] = std::max(r.box[2 * a + 1], r.box[2 * a + 1] + offset[a]) + turn;
        }
        r.thin = KarmaKit::ThinnerOnMeshBy(*space.models[i]);
        anyToPair = anyToPair || r.fast || r.thin > 0.0;
    }
    if (!anyToPair) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!reach[i].fast && !(reach[i].thin > 0.0)) {
            continue;
        }
        dReal larger[6];
        for (int a = 0; a < 6; ++a) {
            larger[a] = reach[i].box[a] + (a % 2 == 0 ? -reach[i].thin : reach[i].thin);
        }
        for (std::size_t j = 0; j < n; ++j) {
            // Most models lie far from the path: that test first.
            const bool swept = reach[i].fast && BoxesOverlap(reach[i].swept, reach[j].swept) &&
                               !(reach[j].fast && j < i);
            const bool near = reach[i].thin > 0.0 &&
                              space.models[j]->geometry->type == McdTypeTriangleList &&
                              BoxesOverlap(larger, reach[j].box);
            if ((!swept && !near) || j == i || BoxesOverlap(reach[i].box, reach[j].box)) {
                continue;
            }
            _McdModelPair pair;
            pair.model1 = space.models[i];
            pair.model2 = space.models[j];
            if (pair.model1->geometry->type == McdTypeTriangleList) {
                std::swap(pair.model1, pair.model2);
            }
            pair.swept = true;
            AddPair(space, pair);
        }
    }
}

// Puts the pairs in a fixed order, each with its models in the order of the space (a triangle
// list second): ODE's space hands them out in an order that changes when bodies move by a
// hair, and the solver, given a pair's rows in another order, answers a light body wedged
// between two heavy ones otherwise: a wedge at rest for over a minute gave way. Those beyond
// the pair limit are then the last ones.
void SortPairs(McdSpace& space)
{
    // Each model notes its place (the first, should it be listed twice) for this step: the
    // pairs are ranked many times over in the sort.
    const std::size_t count = space.models.size();
    for (std::size_t i = 0; i < count; ++i) {
        _McdModel& m = *space.models[i];
        if (m.rankedIn != &space || m.rankedAt != space.step) {
            m.rank = i;
            m.rankedIn = &space;
            m.rankedAt = space.step;
        }
    }
    const auto rank = [&space, count](const _McdModel* m) {
        return m->rankedIn == &space && m->rankedAt == space.step ? m->rank : count;
    };
    // Kept from step to step, as the list of reaches above.
    static thread_local std::vector<_McdModelPair> pairs;
    pairs.assign(space.pairs.begin(), space.pairs.end());
    for (_McdModelPair& pair : pairs) {
        if (pair.model2->geometry->type != McdTypeTriangleList &&
            (pair.model1->geometry->type == McdTypeTriangleList ||
             rank(pair.model1) > rank(pair.model2))) {
            std::swap(pair.model1, pair.model2);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&rank](const _McdModelPair& a, const _McdModelPair& b) {
                         const std::size_t a1 = rank(a.model1);
                         const std::size_t b1 = rank(b.model1);
                         return a1 < b1 || (a1 == b1 && rank(a.model2) < rank(b.model2));
                     });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i].beyondLimit = static_cast<int>(i) >= space.maxPairs;
    }
    space.pairs.assign(pairs.begin(), pairs.end());
}

} // namespace

void McdSpacePathUpdate(McdSpaceID space, MeReal step)
{
    // The pairs of the last step go: nothing points at the models destroyed since any more.
    space->universe->retiredModels.clear();
    McdSpaceUpdateAll(space);
    ++space->step;
    space->stepLength = step;
    KarmaKit::ForgetStaleContacts(*space);
    space->pairs.clear();
    space->groups.clear();
    space->pairsBeyondLimit = 0;
    dSpaceCollide(space->id, space, &CollectPair);
    CollectSweptPairs(*space, step);
    SortPairs(*space);
}

int McdSpaceGetPairsBeyondLimit(McdSpaceID space)
{
    return space->pairsBeyondLimit;
}

int McdSpaceGetPairLimit(McdSpaceID space)
{
    return space->maxPairs;
}

void McdSpacePairIteratorBegin(McdSpaceID, McdSpacePairIterator* iterator)
{
    iterator->next = 0;
}

void McdModelPairContainerReset(McdModelPairContainer* container)
{
    container->count = 0;
}

MeBool McdSpaceGetPairs(McdSpaceID space, McdSpacePairIterator* iterator,
                        McdModelPairContainer* container)
{
    const int total = static_cast<int>(space->pairs.size());
    while (iterator->next < total && container->count < McdModelPairContainer::BatchSize) {
        container->pairs[container->count++] =
            &space->pairs[static_cast<std::size_t>(iterator->next++)];
    }
    return iterator->next < total ? 1 : 0;
}

MeBool McdSpaceGetLineSegIntersection(McdSpaceID space, const MeVector3 start,
                                      const MeVector3 end, McdLineSegIntersectResult* result)
{
    result->model = nullptr;
    result->distance = 1e25f;
    const dReal dx = end[0] - start[0];
    const dReal dy = end[1] - start[1];
    const dReal dz = end[2] - start[2];
    const dReal length = dSqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return 0;
    }
    dGeomID ray = dCreateRay(nullptr, length);
    dGeomRaySet(ray, start[0], start[1], start[2], dx / length, dy / length, dz / length);
    for (McdModelID m : space->models) {
        dContactGeom contact;
        if (dCollide(ray, m->geom, 1, &contact, sizeof(dContactGeom)) > 0 &&
            contact.depth < result->distance) {
            result->model = m;
            result->distance = static_cast<MeReal>(contact.depth);
            for (int a = 0; a < 3; ++a) {
                result->position[a] = static_cast<MeReal>(contact.pos[a]);
                result->normal[a] = static_cast<MeReal>(contact.normal[a]);
            }
        }
    }
    dGeomDestroy(ray);
    return result->model != nullptr ? 1 : 0;
}
