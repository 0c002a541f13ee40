// The sampling that every safe time of a pair is built on: how thin a model counts, whether two
// models touch with their bodies moved along their paths, how fast a moving model's surface comes
// towards a contact's plane, and the first moment of the step at which a pair touches. Kept apart
// from the holds that use them so that each kind of hold reads on its own.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

namespace {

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

} // namespace

// How thin a model is, at least `least` (2 cm unless given): how far it can move per sample
// without passing through a thin model unseen. A box, a ball, a cylinder and a hull by their own
// shape, however they are turned (a turned plank's box in the world is far thicker than the
// plank); a triangle list by the shortest side of its box (box: the model's box in the world).
dReal Thickness(const _McdModel& model, const dReal box[6], dReal least)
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
        // A hull thinner than `least` (a plate of 1 cm) counts as thick as it is: counted as
        // 2 cm, it was let come a centimetre into a floor in a step, the whole of it, and
        // passed through.
        if (std::isfinite(shortest) && shortest > 0.0 && shortest < least) {
            return shortest;
        }
        break;
    case McdTypeTriangleList:
        break;
    }
    return std::isfinite(shortest) ? std::max(shortest, least) : least;
}

} // namespace KarmaKit::SafeTimeParts

namespace KarmaKit {

// By its own shape alone, not its box in the world: asked at every sample of a step, with the
// body moved along its path, its box would be made afresh each time.
dReal ThinnerOnMeshBy(const _McdModel& model)
{
    const _McdGeometry& g = *model.geometry;
    dReal thin = INFINITY;
    if (g.type == McdTypeBox) {
        thin = std::min({g.dimensions[0], g.dimensions[1], g.dimensions[2]});
    } else if (g.type == McdTypeConvexMesh) {
        if (!(g.width > 0.0)) {
            g.width = SafeTimeParts::HullWidth(g);
        }
        thin = g.width;
    }
    return std::isfinite(thin) && thin < ThinnestOnMesh ? ThinnestOnMesh - thin : 0.0;
}

} // namespace KarmaKit

namespace KarmaKit::SafeTimeParts {

// Whether a model moving by (dx, dy, dz) meets a triangle list by the corners of its hull: a box
// and a hull always, a cylinder when it moves along its axis (within about 8 degrees), so that
// it comes down on a cap.
bool MeetsMeshByCorners(const _McdModel& model, dReal dx, dReal dy, dReal dz)
{
    const dReal d[3] = {dx, dy, dz};
    return KarmaKit::MeetsByItsOutline(model, d, 0.99);
}

// ODE's contacts of the pair's models; a body meets a triangle list from the side it meets each
// triangle from. (ODE's mesh tests skip a triangle whose back faces the body: a crate or a hull
// turning over onto the back of a floor mesh, or onto the floor of a closed room whose triangles
// face out, was never found touching it along its path, and fell through.)
int Contacts(const _McdModelPair& pair, int most, dContactGeom* found)
{
    const McdGeometryType type = pair.model1->geometry->type;
    if (pair.model2->geometry->type == McdTypeTriangleList && type == McdTypeSphere) {
        return KarmaKit::BallMeshContacts(*pair.model1, *pair.model2, most, found);
    }
    if (pair.model2->geometry->type == McdTypeTriangleList) {
        return KarmaKit::MeshCollide(*pair.model1, *pair.model2, most, found);
    }
    return dCollide(pair.model1->geom, pair.model2->geom, most, found, sizeof(dContactGeom));
}

namespace {

// The margin by which two boxes must part for their models not to touch: ODE's tests find no
// contact between models so far apart.
constexpr dReal BoxMargin = 1e-4;

} // namespace

// Whether two boxes (low and high on each axis in turn) lie more than BoxMargin apart.
bool BoxesApart(const dReal a[6], const dReal b[6])
{
    for (int k = 0; k < 3; ++k) {
        if (a[2 * k] > b[2 * k + 1] + BoxMargin || b[2 * k] > a[2 * k + 1] + BoxMargin) {
            return true;
        }
    }
    return false;
}

namespace {

// Whether the boxes of the two models (as they are now) overlap with their bodies moved along
// their paths by the time t: two models whose boxes part there cannot touch there. `first`
// and `second` get how far each moves by then. A box or a hull thinner than ThinnestOnMesh
// meets a triangle list as that thick (see HullMeshContacts).
bool BoxesMeetAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
                 const dReal box2[6], dReal first[3], dReal second[3])
{
    PathOffset(pair->model1, gravity, t, first);
    PathOffset(pair->model2, gravity, t, second);
    const dReal margin = pair->model2->geometry->type == McdTypeTriangleList
                             ? BoxMargin + KarmaKit::ThinnerOnMeshBy(*pair->model1)
                             : BoxMargin;
    for (int a = 0; a < 3; ++a) {
        if (box1[2 * a] + first[a] > box2[2 * a + 1] + second[a] + margin ||
            box2[2 * a] + second[a] > box1[2 * a + 1] + first[a] + margin) {
            return false;
        }
    }
    return true;
}

} // namespace

// How far the two models' bodies move against each other along their paths by the time t.
dReal Travel(McdModelPairID pair, const dReal gravity[3], dReal t)
{
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, t, first);
    PathOffset(pair->model2, gravity, t, second);
    return std::hypot(first[0] - second[0], first[1] - second[1], first[2] - second[2]);
}

// Whether one of the pair is a fixed box or hull and the other a moving one that stays over a
// face of it along its path through the step (a straight path: checked at its two ends), and
// with gravity's pull over the step sinks no deeper into it than a quarter of its thickness.
bool OverAFace(McdModelPairID pair, const dReal gravity[3], dReal step)
{
    const auto hullLike = [](const _McdModel& m) {
        return m.geometry->type == McdTypeBox || m.geometry->type == McdTypeConvexMesh;
    };
    const bool firstFixed = pair->model1->body == nullptr;
    const _McdModel& fixed = firstFixed ? *pair->model1 : *pair->model2;
    const _McdModel& moving = firstFixed ? *pair->model2 : *pair->model1;
    if (fixed.body != nullptr || moving.body == nullptr || !hullLike(fixed) || !hullLike(moving)) {
        return false;
    }
    // Along its own velocity: gravity's pull over the step, a centimetre at 30 steps a second,
    // is what the face holds it up against.
    const dReal none[3] = {0, 0, 0};
    std::vector<std::array<dReal, 3>> offsets;
    for (const dReal t : {dReal(0), dReal(step)}) {
        std::array<dReal, 3> offset;
        PathOffset(&moving, none, t, offset.data());
        offsets.push_back(offset);
    }
    if (!KarmaKit::StaysOverAFace(moving, fixed, offsets)) {
        return false;
    }
    // Gravity's pull over a long step (2.5 cm at 20 steps a second) is more than a thin plate's
    // thickness: one coming down to a hair over a slab along its own velocity went into it
    // wholly.
    PathOffset(&moving, gravity, step, offsets.back().data());
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    return KarmaKit::StaysOverAFace(moving, fixed, offsets, Thickness(moving, box, 0.0) / 4);
}

// Whether a contact of a moving body with a fixed model holds the body up: it pushes the body
// within about 60 degrees of straight against gravity.
bool HoldsUp(McdModelPairID pair, const dContactGeom& contact, const dReal gravity[3])
{
    const bool firstMoves = pair->model1->body != nullptr;
    if (firstMoves == (pair->model2->body != nullptr)) {
        return false;
    }
    // The contact pushes the first model along its normal and the second against it.
    const dReal* n = contact.normal;
    const dReal rise = -(n[0] * gravity[0] + n[1] * gravity[1] + n[2] * gravity[2]) *
                       (firstMoves ? 1.0 : -1.0);
    const dReal pull = std::sqrt(gravity[0] * gravity[0] + gravity[1] * gravity[1] +
                                 gravity[2] * gravity[2]);
    return pull > 0.0 && rise > 0.5 * pull;
}

// Whether a contact of a moving body with a fixed model pushes the body back against its path
// over the step (within about 60 degrees of straight back): a wall it is thrown at does.
bool PushesBack(McdModelPairID pair, const dContactGeom& contact, const dReal gravity[3],
                MeReal step)
{
    const bool firstMoves = pair->model1->body != nullptr;
    if (firstMoves == (pair->model2->body != nullptr)) {
        return false;
    }
    dReal path[3];
    PathOffset(firstMoves ? pair->model1 : pair->model2, gravity, step, path);
    // The contact pushes the first model along its normal and the second against it.
    const dReal* n = contact.normal;
    const dReal back = -(n[0] * path[0] + n[1] * path[1] + n[2] * path[2]) *
                       (firstMoves ? 1.0 : -1.0);
    const dReal length = std::sqrt(path[0] * path[0] + path[1] * path[1] + path[2] * path[2]);
    return length > 0.0 && back > 0.5 * length;
}

// Whether a contact pushes another way than all of `known` (by more than about 25 degrees): it
// is a face the pair does not touch yet.
bool FacesANewWay(const dContactGeom& c, const std::vector<dContactGeom>& known)
{
    return std::all_of(known.begin(), known.end(), [&c](const dContactGeom& k) {
        return c.normal[0] * k.normal[0] + c.normal[1] * k.normal[1] + c.normal[2] * k.normal[2] <
               0.9;
    });
}

// Whether a triangle of the mesh within the box from `low` to `high` with a corner that is not
// flat faces the body (its centre at `centre`) another way than all of `known`: only such a
// triangle can be a face the body has not met yet. A body on one flat stretch of a floor has none.
bool NearFaceFacesANewWay(const _McdModel& mesh, const dReal low[3], const dReal high[3],
                          const dReal* centre, const std::vector<dContactGeom>& known)
{
    thread_local std::vector<const WorldTriangle*> rough;
    KarmaKit::TrianglesNear(KarmaKit::TrianglesOf(mesh), low, high, true, rough);
    return std::any_of(rough.begin(), rough.end(), [&](const WorldTriangle* t) {
        dContactGeom facing{};
        const dReal side = Along(t->normal.data(), centre) >= t->offset ? 1.0 : -1.0;
        for (int a = 0; a < 3; ++a) {
            facing.normal[a] = side * t->normal[a];
        }
        return FacesANewWay(facing, known);
    });
}

// Whether the model is a cylinder standing under the gravity on a cap or on the rim of one: its
// axis more than about 17 degrees off level, so that it does not lie on its round.
bool StandsOnACapOrRim(const _McdModel& model, const dReal gravity[3])
{
    const dReal pull = std::sqrt(gravity[0] * gravity[0] + gravity[1] * gravity[1] +
                                 gravity[2] * gravity[2]);
    if (model.geometry->type != McdTypeCylinder || !(pull > 0.0)) {
        return false;
    }
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(model.geom);
    return std::fabs(r[2] * gravity[0] + r[6] * gravity[1] + r[10] * gravity[2]) > 0.3 * pull;
}

// The contacts of the two models as they lie now, for the faces of a triangle list they meet
// (at most MostFaces into `found`). A box or a hull meets a triangle list by its corners, which
// push only along faces the mesh faces: ODE's box test reports the inner edges of a floor's
// triangles as walls. So does a cylinder standing on a cap: ODE answers many points of the floor
// under it first, and a barrel flung at a wall beside it never met the wall along its path. And
// one standing on its rim: ODE answers a rim sunk among small triangles with contacts pushing it
// sideways, each taken for a face its path ran into, and a barrel landing on its rim on a fine
// floor mesh was held at a tenth of its landing step (on a slab, at nearly all of it), out of
// step with its twin on the slab, which stood up where it fell over.
int FacesMet(McdModelPairID pair, const dReal gravity[3], dContactGeom* found)
{
    const McdGeometryType type = pair->model1->geometry->type;
    return (type == McdTypeBox || type == McdTypeConvexMesh ||
            StandsOnACapOrRim(*pair->model1, gravity)) &&
                   pair->model2->geometry->type == McdTypeTriangleList
               ? KarmaKit::HullMeshContacts(*pair->model1, *pair->model2, found, MostFaces)
               : Contacts(*pair, MostFaces, found);
}

// Whether the two models touch with their bodies moved along their paths by the time t.
// `contact`, when given, gets a contact of the two there. `known`, when given: only a contact
// facing another way than these counts (the pair touches them already).
bool TouchAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
             const dReal box2[6], dContactGeom* contact,
             const std::vector<dContactGeom>* known)
{
    dReal first[3];
    dReal second[3];
    if (!BoxesMeetAt(pair, gravity, t, box1, box2, first, second)) {
        return false;
    }
    const AlongPaths moved(pair, first, second);
    dContactGeom found[MostFaces];
    bool touch = false;
    if (known != nullptr) {
        const int count = FacesMet(pair, gravity, found);
        for (int i = 0; i < count && !touch; ++i) {
            if (FacesANewWay(found[i], *known)) {
                touch = true;
                found[0] = found[i];
            }
        }
    } else {
        touch = Contacts(*pair, 1, found) > 0;
        // A box or a hull thinner than ThinnestOnMesh touches a triangle list, too, where it
        // lies under a face no deeper than it counts as thick: the step's samples lie farther
        // apart than it is thin, and one passing a floor's face between two samples, found
        // touching at neither, went on through the floor.
        if (!touch && pair->model2->geometry->type == McdTypeTriangleList &&
            KarmaKit::ThinnerOnMeshBy(*pair->model1) > 0.0) {
            touch = KarmaKit::HullMeshContacts(*pair->model1, *pair->model2, found, 1) > 0;
        }
    }
    if (!touch && known == nullptr && KarmaKit::CylinderAndBox(*pair)) {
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
// times its reach (`reach`, as TurnReach below tells it). A ball's turn brings no point of it
// nearer; a cylinder's spin about its own axis neither.
dReal Approach(const _McdModel& model, const dReal n[3], const dReal pull[3], dReal reach)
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
             reach;
    return speed;
}

// The reach of a turn of a moving model (Reach) as Approach takes it; 0 where it takes none.
dReal TurnReach(const _McdModel& model)
{
    const MdtBodyID body = model.body;
    if (body == nullptr || !dBodyIsEnabled(body->id) || model.geometry->type == McdTypeSphere) {
        return 0.0;
    }
    return Reach(model, dBodyGetPosition(body->id));
}

dReal Approach(const _McdModel& model, const dReal n[3], const dReal pull[3])
{
    return Approach(model, n, pull, TurnReach(model));
}

// The points of a moving model that may come towards a contact's plane (n: the direction the
// contact pushes it in; p: the contact's point). A box's and a hull's corners, each at the
// body's velocity there: a plank turning over on its edge swings its far edge down fast, but
// from high above the floor. Any other shape by its Approach, from the plane.
void Closings(const _McdModel& model, const dReal n[3], const dReal p[3], const dReal pull[3],
              std::vector<Closing>& closings)
{
    closings.clear();
    const McdGeometryType type = model.geometry->type;
    const MdtBodyID body = model.body;
    if (body == nullptr || !dBodyIsEnabled(body->id)) {
        return;
    }
    if (type != McdTypeBox && type != McdTypeConvexMesh) {
        closings.push_back({Approach(model, n, pull), 0.0});
        return;
    }
    CornerClosings(model, n, p, pull, closings);
}

void CornerClosings(const _McdModel& model, const dReal n[3], const dReal p[3],
                    const dReal pull[3], std::vector<Closing>& closings)
{
    const MdtBodyID body = model.body;
    const dReal* velocity = dBodyGetLinearVel(body->id);
    const dReal* w = dBodyGetAngularVel(body->id);
    const dReal* centre = dBodyGetPosition(body->id);
    const bool pulled = dBodyGetGravityMode(body->id) != 0;
    for (const std::array<dReal, 3>& corner : KarmaKit::HullCorners(model)) {
        const dReal r[3] = {corner[0] - centre[0], corner[1] - centre[1], corner[2] - centre[2]};
        const dReal at[3] = {velocity[0] + w[1] * r[2] - w[2] * r[1] + (pulled ? pull[0] : 0.0),
                             velocity[1] + w[2] * r[0] - w[0] * r[2] + (pulled ? pull[1] : 0.0),
                             velocity[2] + w[0] * r[1] - w[1] * r[0] + (pulled ? pull[2] : 0.0)};
        const dReal height = n[0] * (corner[0] - p[0]) + n[1] * (corner[1] - p[1]) +
                             n[2] * (corner[2] - p[2]);
        closings.push_back({-(n[0] * at[0] + n[1] * at[1] + n[2] * at[2]), std::max(height, 0.0)});
    }
}

// How far the points come through the plane over the time t: the deepest, at least 0.
dReal SinkAt(const std::vector<Closing>& closings, dReal t)
{
    dReal deepest = 0.0;
    for (const Closing& c : closings) {
        deepest = std::max(deepest, c.speed * t - c.height);
    }
    return deepest;
}

// The world's gravity where the pair lies (none outside a space).
void GravityOf(McdModelPairID pair, dVector3 gravity)
{
    gravity[0] = gravity[1] = gravity[2] = gravity[3] = 0.0;
    const McdSpace* space = pair->model1->space != nullptr ? pair->model1->space
                                                           : pair->model2->space;
    if (space != nullptr) {
        dWorldGetGravity(space->universe->world.id, gravity);
    }
}

// How thin a body counts against a triangle list it moves by (dx, dy, dz) against. A body is
// pushed back out of a triangle list until sunk half its own thickness: the mesh's thickness
// (none for a flat floor) does not count. Else gravity alone (1.1 cm a step at 30 frames a
// second) would hold back a crate turning over on a floor mesh to the time its corner touches,
// step after step: it turned in slow motion, and a plank hanging on its corner sank through. A
// box, a hull, and a cylinder coming down on a cap meet the mesh by their own corners, however
// deep. A ball, or a cylinder coming down on its round, meets it through ODE's own tests, which
// lose a ball or a log landing deeper than about half a triangle among small ones: those are
// stopped before they sink that far.
dReal ThicknessOnMesh(const _McdModel& body, const _McdModel& mesh, const dReal box[6], dReal dx,
                      dReal dy, dReal dz)
{
    const dReal thin = Thickness(body, box);
    if (MeetsMeshByCorners(body, dx, dy, dz)) {
        return thin;
    }
    return std::max(std::min(thin, KarmaKit::TriangleSize(mesh) / 2), dReal(0.02));
}

// The first moment of the step at which the two, moved along their paths (`travel` apart over
// the step), touch; with `known`, touch by a contact facing another way than those. Samples
// half the thinner model (`thin`) apart, then bisection between the last free sample and the
// first touching one; the touching end is answered, so the next step starts in contact, and
// `contact`, when given, gets their contact there. Negative when they do not touch within the
// step.
dReal FirstTouch(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal travel,
                 dReal thin, const dReal box1[6], const dReal box2[6],
                 const std::vector<dContactGeom>* known,
                 dContactGeom* contact)
{
    constexpr int MostSamples = 256;
    const int samples = static_cast<int>(std::min<dReal>(std::ceil(travel / (thin / 2)),
                                                         MostSamples));
    // The contact at each time found touching: the last is the one at the time answered.
    dContactGeom found;
    const auto touches = [&](dReal t) {
        const bool touch =
            TouchAt(pair, gravity, t, box1, box2, contact != nullptr ? &found : nullptr, known);
        if (touch && contact != nullptr) {
            *contact = found;
        }
        return touch;
    };
    dReal free = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const dReal t = step * static_cast<dReal>(i) / samples;
        if (!touches(t)) {
            free = t;
            continue;
        }
        dReal touch = t;
        Halve(free, touch, 12, [&](dReal m) { return !touches(m); });
        return touch;
    }
    return -1.0;
}

} // namespace KarmaKit::SafeTimeParts
