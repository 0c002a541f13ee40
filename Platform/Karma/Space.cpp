// The space's pairs for a step: those whose boxes overlap, those a fast body's path leads into,
// and the time each pair may move before it touches.

#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>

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

// Where a model's body goes over a time t of the coming step: its velocity and gravity taken as
// they are now, integrated as the world step does (velocity first, then position).
void PathOffset(const McdModelID m, const dReal gravity[3], dReal t, dReal offset[3])
{
    const MdtBodyID body = m->body;
    if (body == nullptr || !dBodyIsEnabled(body->id)) {
        offset[0] = offset[1] = offset[2] = 0.0;
        return;
    }
    const dReal* v = dBodyGetLinearVel(body->id);
    const bool gravityOn = dBodyGetGravityMode(body->id) != 0;
    for (int a = 0; a < 3; ++a) {
        offset[a] = v[a] * t + (gravityOn ? gravity[a] * t * t : 0.0);
    }
}

// The narrowest width of a hull: across it along each face's normal.
dReal HullWidth(const _McdGeometry& hull)
{
    dReal narrowest = INFINITY;
    const std::vector<dReal>& planes = hull.planes;
    const std::vector<dReal>& points = hull.points;
    for (std::size_t p = 0; p + 3 < planes.size(); p += 4) {
        dReal low = INFINITY;
        dReal high = -INFINITY;
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
            const dReal along = planes[p] * points[i] + planes[p + 1] * points[i + 1] +
                                planes[p + 2] * points[i + 2];
            low = std::min(low, along);
            high = std::max(high, along);
        }
        narrowest = std::min(narrowest, high - low);
    }
    return narrowest;
}

// How thin a model is, at least `least` (2 cm unless given): how far it can move per sample
// without passing through a thin model unseen. A box, a ball, a cylinder and a hull by their own
// shape, however they are turned (a turned plank's box in the world is far thicker than the
// plank); a triangle list by the shortest side of its box (box: the model's box in the world).
dReal Thickness(const _McdModel& model, const dReal box[6], dReal least = 0.02)
{
    const _McdGeometry& g = *model.geometry;
    dReal shortest = std::min({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
    switch (g.type) {
    case McdTypeBox:
        shortest = std::min({g.dimensions[0], g.dimensions[1], g.dimensions[2]});
        break;
    case McdTypeSphere:
        shortest = 2 * g.dimensions[0];
        break;
    case McdTypeCylinder:
        shortest = std::min(2 * g.dimensions[0], g.dimensions[1]);
        break;
    case McdTypeConvexMesh:
        if (!(g.width > 0.0)) {
            g.width = HullWidth(g);
        }
        shortest = std::min(shortest, g.width);
        break;
    case McdTypeTriangleList:
        break;
    }
    return std::isfinite(shortest) ? std::max(shortest, least) : least;
}

// Whether a model moving by (dx, dy, dz) meets a triangle list by the corners of its hull: a box
// and a hull always, a cylinder when it moves along its axis (within about 8 degrees), so that
// it comes down on a cap.
bool MeetsMeshByCorners(const _McdModel& model, dReal dx, dReal dy, dReal dz)
{
    const McdGeometryType type = model.geometry->type;
    if (type == McdTypeBox || type == McdTypeConvexMesh) {
        return true;
    }
    if (type != McdTypeCylinder) {
        return false;
    }
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(model.geom);
    const dReal along = r[2] * dx + r[6] * dy + r[10] * dz;
    const dReal length = std::sqrt(dx * dx + dy * dy + dz * dz);
    return length > 0.0 && std::fabs(along) > 0.99 * length;
}

bool BoxesOverlap(const dReal a[6], const dReal b[6])
{
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] &&
           b[4] <= a[5];
}

// Bodies moving less than this per step are not followed along their path.
constexpr dReal SlowMotion = 0.01;

// Adds the pairs that a fast body's path over the step leads into and whose boxes do not
// overlap now (the space found those already).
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
    };
    std::vector<Reach> reach(n);
    bool anyFast = false;
    for (std::size_t i = 0; i < n; ++i) {
        Reach& r = reach[i];
        dGeomGetAABB(space.models[i]->geom, r.box);
        dReal offset[3];
        PathOffset(space.models[i], gravity, step, offset);
        r.fast = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] +
                           offset[2] * offset[2]) > SlowMotion;
        for (int a = 0; a < 3; ++a) {
            r.swept[2 * a] = std::min(r.box[2 * a], r.box[2 * a] + offset[a]);
            r.swept[2 * a + 1] = std::max(r.box[2 * a + 1], r.box[2 * a + 1] + offset[a]);
        }
        anyFast = anyFast || r.fast;
    }
    if (!anyFast) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!reach[i].fast) {
            continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || (reach[j].fast && j < i) ||
                BoxesOverlap(reach[i].box, reach[j].box) ||
                !BoxesOverlap(reach[i].swept, reach[j].swept)) {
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

// Whether the boxes of the two models (as they are now) overlap with their bodies moved along
// their paths by the time t: two models whose boxes part there cannot touch there.
bool BoxesMeetAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
                 const dReal box2[6])
{
    constexpr dReal Margin = 1e-4;
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, t, first);
    PathOffset(pair->model2, gravity, t, second);
    for (int a = 0; a < 3; ++a) {
        if (box1[2 * a] + first[a] > box2[2 * a + 1] + second[a] + Margin ||
            box2[2 * a] + second[a] > box1[2 * a + 1] + first[a] + Margin) {
            return false;
        }
    }
    return true;
}

// Whether the two models touch with their bodies moved along their paths by the time t.
// `contact`, when given, gets a contact of the two there.
bool TouchAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
             const dReal box2[6], dContactGeom* contact = nullptr)
{
    if (!BoxesMeetAt(pair, gravity, t, box1, box2)) {
        return false;
    }
    McdModelID models[2] = {pair->model1, pair->model2};
    dVector3 start[2];
    for (int k = 0; k < 2; ++k) {
        if (models[k]->body == nullptr) {
            continue;
        }
        const dReal* p = dBodyGetPosition(models[k]->body->id);
        dReal offset[3];
        PathOffset(models[k], gravity, t, offset);
        start[k][0] = p[0];
        start[k][1] = p[1];
        start[k][2] = p[2];
        dBodySetPosition(models[k]->body->id, p[0] + offset[0], p[1] + offset[1],
                         p[2] + offset[2]);
    }
    dContactGeom found[8];
    bool touch = dCollide(pair->model1->geom, pair->model2->geom, 1, found,
                          sizeof(dContactGeom)) > 0;
    if (!touch && KarmaKit::CylinderAndBox(*pair)) {
        bool apart = false;
        const int count = KarmaKit::HullContacts(*pair->model1, *pair->model2, found, 8, apart);
        touch = count > 0 || !apart;
        if (count == 0) {
            // Within each other's planes yet no corner inside: a contact without direction.
            found[0] = dContactGeom{};
        }
    }
    if (touch && contact != nullptr) {
        *contact = found[0];
    }
    for (int k = 0; k < 2; ++k) {
        if (models[k]->body != nullptr) {
            dBodySetPosition(models[k]->body->id, start[k][0], start[k][1], start[k][2]);
        }
    }
    return touch;
}

// How far a model's surface may lie from its body's centre: the reach of a turn.
dReal Reach(const _McdModel& model, const dReal* centre)
{
    dReal box[6];
    dGeomGetAABB(model.geom, box);
    dReal middle = 0.0;
    dReal half = 0.0;
    for (int a = 0; a < 3; ++a) {
        const dReal m = (box[2 * a] + box[2 * a + 1]) / 2 - centre[a];
        const dReal h = (box[2 * a + 1] - box[2 * a]) / 2;
        middle += m * m;
        half += h * h;
    }
    return std::sqrt(middle) + std::sqrt(half);
}

// How fast a moving model's surface may come towards a contact's plane (n: the direction the
// contact pushes it in): its own velocity against n, and its turn about any axis across n
// times its reach. A ball's turn brings no point of it nearer; a cylinder's spin about its own
// axis neither.
dReal Approach(const _McdModel& model, const dReal n[3], const dReal pull[3])
{
    const MdtBodyID body = model.body;
    if (body == nullptr || !dBodyIsEnabled(body->id)) {
        return 0.0;
    }
    const dReal* velocity = dBodyGetLinearVel(body->id);
    const bool pulled = dBodyGetGravityMode(body->id) != 0;
    dReal v[3];
    for (int a = 0; a < 3; ++a) {
        v[a] = velocity[a] + (pulled ? pull[a] : 0.0);
    }
    dReal speed = -(v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
    if (model.geometry->type == McdTypeSphere) {
        return speed;
    }
    dReal w[3] = {0, 0, 0};
    const dReal* turn = dBodyGetAngularVel(body->id);
    std::copy(turn, turn + 3, w);
    if (model.geometry->type == McdTypeCylinder) {
        // ODE's cylinder axis is the geom's z: the third column of its rotation.
        const dReal* r = dGeomGetRotation(model.geom);
        const dReal axis[3] = {r[2], r[6], r[10]};
        const dReal spin = w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2];
        for (int a = 0; a < 3; ++a) {
            w[a] -= spin * axis[a];
        }
    }
    const dReal across[3] = {w[1] * n[2] - w[2] * n[1], w[2] * n[0] - w[0] * n[2],
                             w[0] * n[1] - w[1] * n[0]};
    speed += std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]) *
             Reach(model, dBodyGetPosition(body->id));
    return speed;
}

// The safe time of a pair already touching. Its contacts hold only the points that touch now: a
// small box landing fast on a corner turns about it and its far side falls on, through a floor
// mesh or deep into a slab within the step. A pair whose surfaces come together faster than
// half the thinner model per step is advanced only that far; the contacts of the next step then
// hold the points that arrive. A ball rolling, a crate sliding or spinning on the floor, and
// anything resting, are not held.
// `pull`: what gravity adds to each body's velocity over the step, counted in when given;
// `least`: the least thickness a model counts as.
MeReal TouchingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                        MeReal step, const dReal pull[3], dReal least)
{
    dReal fastest = 0.0;
    for (const dContactGeom& c : contacts) {
        // The contact pushes the first model along its normal and the second against it.
        const dReal against[3] = {-c.normal[0], -c.normal[1], -c.normal[2]};
        fastest = std::max(fastest, Approach(*pair->model1, c.normal, pull) +
                                        Approach(*pair->model2, against, pull));
    }
    const dReal travel = fastest * step;
    // A fixed model is as thick as what meets it: a body sunk into a floor mesh or a wall by
    // less than half its own thickness is pushed back out the way it came, however thin they.
    dReal thin = INFINITY;
    for (const McdModelID m : {pair->model1, pair->model2}) {
        if (m->body != nullptr) {
            dReal box[6];
            dGeomGetAABB(m->geom, box);
            thin = std::min(thin, Thickness(*m, box, least));
        }
    }
    if (!std::isfinite(travel) || !std::isfinite(thin) || travel <= thin / 2) {
        return step;
    }
    return static_cast<MeReal>(step * (thin / 2) / travel);
}

} // namespace

void McdSpacePathUpdate(McdSpaceID space, MeReal step)
{
    // The pairs of the last step go: nothing points at the models destroyed since any more.
    space->universe->retiredModels.clear();
    McdSpaceUpdateAll(space);
    ++space->step;
    KarmaKit::ForgetStaleContacts(*space);
    space->pairs.clear();
    space->groups.clear();
    space->pairsBeyondLimit = 0;
    dSpaceCollide(space->id, space, &CollectPair);
    CollectSweptPairs(*space, step);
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

MeReal McdPairSafeTime(McdModelPairID pair, MeReal step)
{
    if (pair == nullptr || pair->model1 == nullptr || pair->model2 == nullptr ||
        !KarmaKit::PairAlive(*pair) || !(step > 0.0f) || !std::isfinite(step)) {
        return step;
    }
    if (pair->responseData != nullptr && !pair->responseData->contacts.empty()) {
        const dReal none[3] = {0, 0, 0};
        return TouchingSafeTime(pair, pair->responseData->contacts, step, none, 0.02);
    }
    dVector3 gravity = {0, 0, 0, 0};
    const McdSpace* space = pair->model1->space != nullptr ? pair->model1->space
                                                           : pair->model2->space;
    if (space != nullptr) {
        dWorldGetGravity(space->universe->world.id, gravity);
    }
    dReal box1[6];
    dReal box2[6];
    dGeomGetAABB(pair->model1->geom, box1);
    dGeomGetAABB(pair->model2->geom, box2);
    // How far the two move against each other over the step, and how thin the thinner is.
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, step, first);
    PathOffset(pair->model2, gravity, step, second);
    const dReal dx = first[0] - second[0];
    const dReal dy = first[1] - second[1];
    const dReal dz = first[2] - second[2];
    const dReal travel = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A body is pushed back out of a triangle list until sunk half its own thickness: the
    // mesh's thickness (none for a flat floor) does not count. Else gravity alone (1.1 cm a step
    // at 30 frames a second) would hold back a crate turning over on a floor mesh to the time
    // its corner touches, step after step: it turned in slow motion, and a plank hanging on its
    // corner sank through. A box, a hull, and a cylinder coming down on a cap meet the mesh by
    // their own corners, however deep. A ball, or a cylinder coming down on its round, meets it
    // through ODE's own tests, which lose a ball or a log landing deeper than about half a
    // triangle among small ones: those are stopped before they sink that far.
    dReal thin = std::min(Thickness(*pair->model1, box1), Thickness(*pair->model2, box2));
    if (pair->model2->geometry->type == McdTypeTriangleList) {
        thin = Thickness(*pair->model1, box1);
        if (!MeetsMeshByCorners(*pair->model1, dx, dy, dz)) {
            thin = std::max(std::min(thin, KarmaKit::TriangleSize(*pair->model2) / 2), dReal(0.02));
        }
    }
    // Moving less than half the thinner model per step, the two cannot pass through each other:
    // the contacts of the next step catch them.
    if (!std::isfinite(travel) || travel <= thin / 2) {
        return step;
    }
    // A body touching a triangle list already, or at once, where the step's contacts found
    // nothing (set down at no depth, or with its corners past the mesh's edge): held only when it
    // comes towards what it touches faster than half its own thickness in the step, gravity's
    // pull over the step counted in. Its path touches at once, and a crate flung across a floor
    // mesh to its edge was held to that moment step after step, crawling on in slow motion.
    dContactGeom now;
    if (pair->model2->geometry->type == McdTypeTriangleList &&
        TouchAt(pair, gravity, step / 1024, box1, box2, &now) && std::isfinite(now.depth) &&
        (now.normal[0] != 0.0 || now.normal[1] != 0.0 || now.normal[2] != 0.0)) {
        const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
        return TouchingSafeTime(pair, {now}, step, pull, 0.0);
    }
    // Samples half the thinner model apart along the path, then bisection between the last
    // free sample and the first touching one; the touching end is answered, so the next step
    // starts in contact.
    constexpr int MostSamples = 256;
    const int samples = static_cast<int>(std::min<dReal>(std::ceil(travel / (thin / 2)),
                                                         MostSamples));
    dReal free = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const dReal t = step * static_cast<dReal>(i) / samples;
        if (!TouchAt(pair, gravity, t, box1, box2)) {
            free = t;
            continue;
        }
        dReal touch = t;
        for (int k = 0; k < 12; ++k) {
            const dReal middle = (free + touch) / 2;
            (TouchAt(pair, gravity, middle, box1, box2) ? touch : free) = middle;
        }
        return static_cast<MeReal>(touch);
    }
    return step;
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
