// The time each pair of the space may move in the coming step before it touches: the time of
// impact, along each body's path, and how far a touching pair may come on into each other.

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using KarmaKit::PathOffset;
using KarmaKit::WorldTriangle;
using KarmaKit::Along;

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

// Narrows the time between `inside` (where `within` holds) and `outside` (where it does not) by
// halving it `times` times, each end kept on its own side.
template <class Within>
void Halve(dReal& inside, dReal& outside, int times, const Within& within)
{
    for (int k = 0; k < times; ++k) {
        const dReal middle = (inside + outside) / 2;
        (within(middle) ? inside : outside) = middle;
    }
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

// Two models whose paths meet within this distance touch now (twice ODE's contact layer).
constexpr dReal Near = 0.002;

// The margin by which two boxes must part for their models not to touch: ODE's tests find no
// contact between models so far apart.
constexpr dReal BoxMargin = 1e-4;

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

// Whether the boxes of the two models (as they are now) overlap with their bodies moved along
// their paths by the time t: two models whose boxes part there cannot touch there. `first`
// and `second` get how far each moves by then.
bool BoxesMeetAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
                 const dReal box2[6], dReal first[3], dReal second[3])
{
    PathOffset(pair->model1, gravity, t, first);
    PathOffset(pair->model2, gravity, t, second);
    for (int a = 0; a < 3; ++a) {
        if (box1[2 * a] + first[a] > box2[2 * a + 1] + second[a] + BoxMargin ||
            box2[2 * a] + second[a] > box1[2 * a + 1] + first[a] + BoxMargin) {
            return false;
        }
    }
    return true;
}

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

// How many contacts of a pair the search for faces it has not met yet looks at.
constexpr int MostFaces = 8;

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

// The bodies of a pair moved along their paths by a time, for as long as it lives.
class AlongPaths {
public:
    AlongPaths(McdModelPairID pair, const dReal gravity[3], dReal t) : mPair(pair)
    {
        dReal offsets[2][3];
        PathOffset(pair->model1, gravity, t, offsets[0]);
        PathOffset(pair->model2, gravity, t, offsets[1]);
        Move(offsets[0], offsets[1]);
    }
    // The same, each body moved by the offset given (its path's by that time).
    AlongPaths(McdModelPairID pair, const dReal first[3], const dReal second[3]) : mPair(pair)
    {
        Move(first, second);
    }
    ~AlongPaths()
    {
        for (int k = 0; k < 2; ++k) {
            if (Model(k).body != nullptr) {
                dBodySetPosition(Model(k).body->id, mStart[k][0], mStart[k][1], mStart[k][2]);
            }
        }
    }
    AlongPaths(const AlongPaths&) = delete;
    AlongPaths& operator=(const AlongPaths&) = delete;

private:
    void Move(const dReal first[3], const dReal second[3])
    {
        for (int k = 0; k < 2; ++k) {
            const MdtBodyID body = Model(k).body;
            if (body == nullptr) {
                continue;
            }
            const dReal* offset = k == 0 ? first : second;
            const dReal* p = dBodyGetPosition(body->id);
            std::copy(p, p + 3, mStart[k]);
            dBodySetPosition(body->id, p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
        }
    }
    const _McdModel& Model(int k) const { return k == 0 ? *mPair->model1 : *mPair->model2; }
    McdModelPairID mPair;
    dReal mStart[2][3] = {};
};

// Whether the two models touch with their bodies moved along their paths by the time t.
// `contact`, when given, gets a contact of the two there. `known`, when given: only a contact
// facing another way than these counts (the pair touches them already).
bool TouchAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
             const dReal box2[6], dContactGeom* contact = nullptr,
             const std::vector<dContactGeom>* known = nullptr)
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

// A point of a moving model that may come towards a contact's plane: how fast, and how far in
// front of the plane it lies now (0 for one on it or behind it).
struct Closing {
    dReal speed;
    dReal height;
};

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

// The safe time of a pair already touching. Its contacts hold only the points that touch now: a
// small box landing fast on a corner turns about it and its far side falls on, through a floor
// mesh or deep into a slab within the step. A pair whose surfaces come together faster than
// half the thinner model per step is advanced only that far; the contacts of the next step then
// hold the points that arrive. A ball rolling, a crate sliding or spinning on the floor, and
// anything resting, are not held.
// A box or a hull held so goes on at least until its corners, each from where it lies, would
// come through the contact's plane by a quarter of the thinner model (their paths taken
// straight where a turn carries them round): a plank tipping over on its edge turns fast, but
// its far edge starts high above the floor, and held by its turn times its whole reach it
// tipped over in slow motion.
// `pull`: what gravity adds to each body's velocity over the step, counted in when given;
// `least`: the least thickness a model counts as.
MeReal TouchingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                        MeReal step, const dReal pull[3], dReal least)
{
    dReal fastest = 0.0;
    // Each model's reach, taken once for all the contacts.
    const dReal reach1 = TurnReach(*pair->model1);
    const dReal reach2 = TurnReach(*pair->model2);
    for (const dContactGeom& c : contacts) {
        // The contact pushes the first model along its normal and the second against it.
        const dReal against[3] = {-c.normal[0], -c.normal[1], -c.normal[2]};
        fastest = std::max(fastest, Approach(*pair->model1, c.normal, pull, reach1) +
                                        Approach(*pair->model2, against, pull, reach2));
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
    const dReal bySpeed = step * (thin / 2) / travel;
    struct Meeting {
        std::vector<Closing> first;
        std::vector<Closing> second;
    };
    std::vector<Meeting> meetings(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const dContactGeom& c = contacts[i];
        const dReal against[3] = {-c.normal[0], -c.normal[1], -c.normal[2]};
        Closings(*pair->model1, c.normal, c.pos, pull, meetings[i].first);
        Closings(*pair->model2, against, c.pos, pull, meetings[i].second);
    }
    const auto deepest = [&meetings](dReal t) {
        dReal most = 0.0;
        for (const Meeting& m : meetings) {
            most = std::max(most, SinkAt(m.first, t) + SinkAt(m.second, t));
        }
        return most;
    };
    const dReal allowed = thin / 4;
    const dReal sunk = deepest(step);
    if (!std::isfinite(sunk)) {
        return static_cast<MeReal>(bySpeed);
    }
    if (sunk <= allowed) {
        return step;
    }
    // The sinking grows with the time: the time it reaches the allowance, found by halving.
    dReal low = 0.0;
    dReal high = step;
    Halve(low, high, 16, [&](dReal t) { return deepest(t) <= allowed; });
    return static_cast<MeReal>(std::max(low, bySpeed));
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

// A corner of a box or a hull lying further than this in front of the plane of a contact of its
// body with a fixed model is not held by that contact: it comes down onto the model on its own.
// Nearer, it belongs to the face the body lands by, which its landing has brought down together.
constexpr dReal ArrivingHeight = 0.015;
// How far such a corner may come on through the contact's plane within a step: the contacts of
// the next step then hold it, before it goes deeper.
constexpr dReal ArrivingDepth = 0.005;

dReal Cross(const dReal* a, const dReal* b, int i)
{
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    return a[j] * b[k] - a[k] * b[j];
}

// The world inverse of a body's inertia (row by row): ODE keeps it in the body's own frame.
void InverseInertia(dBodyID id, dReal inverse[9])
{
    dMass mass;
    dBodyGetMass(id, &mass);
    const dReal* a = mass.I;
    // The body's inertia, 3 by 3 (ODE pads each row to 4).
    const dReal m[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
    const dReal det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                      m[2] * (m[3] * m[7] - m[4] * m[6]);
    const dReal own[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                          (m[0] * m[4] - m[1] * m[3]) / det};
    // R own R^T, R row by row padded to 4.
    const dReal* r = dBodyGetRotation(id);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            dReal sum = 0.0;
            for (int a1 = 0; a1 < 3; ++a1) {
                for (int b1 = 0; b1 < 3; ++b1) {
                    sum += r[4 * i + a1] * own[3 * a1 + b1] * r[4 * k + b1];
                }
            }
            inverse[3 * i + k] = sum;
        }
    }
}

// How a body moves over a step: its velocity and its spin.
struct Motion {
    const dReal* v;
    const dReal* w;
};

// The time a corner of a body (d: from its centre) moving so comes through a plane (n: out of
// it; height: the corner's above it now) by ArrivingDepth within the time `most`: the corner
// swung about the centre at its spin as the centre moves on. Negative when it does not.
dReal SwingIn(const Motion& m, const dReal d[3], const dReal n[3], dReal height, dReal most)
{
    const dReal spin = std::sqrt(Along(m.w, m.w));
    const auto depth = [&](dReal t) {
        // Rodrigues: d turned by the angle spin * t about the spin's axis.
        dReal turned[3] = {d[0], d[1], d[2]};
        if (spin > 0.0) {
            const dReal k[3] = {m.w[0] / spin, m.w[1] / spin, m.w[2] / spin};
            const dReal c = std::cos(spin * t);
            const dReal s = std::sin(spin * t);
            const dReal kd = Along(k, d);
            for (int a = 0; a < 3; ++a) {
                turned[a] = d[a] * c + Cross(k, d, a) * s + k[a] * kd * (1 - c);
            }
        }
        dReal moved = 0.0;
        for (int a = 0; a < 3; ++a) {
            moved += n[a] * (m.v[a] * t + turned[a] - d[a]);
        }
        return -(height + moved) - ArrivingDepth;
    };
    constexpr int Samples = 8;
    dReal free = 0.0;
    for (int i = 1; i <= Samples; ++i) {
        const dReal t = most * i / Samples;
        if (depth(t) < 0.0) {
            free = t;
            continue;
        }
        dReal in = t;
        for (int k = 0; k < 12; ++k) {
            const dReal middle = (free + in) / 2;
            (depth(middle) < 0.0 ? free : in) = middle;
        }
        return free;
    }
    return -1.0;
}

// Whether a point lies over a fixed box, seen along the way its contact pushes out of it (n):
// within its sides across the box's axis nearest to n. A corner of a body lying across the rim
// of a slab that is out past the rim comes down past the slab, not into it. Any other fixed
// model counts as under every point.
bool OverTheModel(const _McdModel& fixed, const std::array<dReal, 3>& point, const dReal n[3])
{
    if (fixed.geometry->type != McdTypeBox || fixed.geom == nullptr) {
        return true;
    }
    dVector3 sides;
    dGeomBoxGetLengths(fixed.geom, sides);
    const dReal* centre = dGeomGetPosition(fixed.geom);
    const dReal* r = dGeomGetRotation(fixed.geom);
    const dReal d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
    // The point and n in the box's own frame (its axes are the columns of R).
    dReal own[3];
    dReal way[3];
    for (int i = 0; i < 3; ++i) {
        own[i] = r[i] * d[0] + r[4 + i] * d[1] + r[8 + i] * d[2];
        way[i] = r[i] * n[0] + r[4 + i] * n[1] + r[8 + i] * n[2];
    }
    int up = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(way[i]) > std::fabs(way[up])) {
            up = i;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (i != up && std::fabs(own[i]) > sides[i] / 2) {
            return false;
        }
    }
    return true;
}

// A contact this close to a corner, across the contact's plane, lies at it.
constexpr dReal AtTheCorner = 0.01;

// Whether one of the contacts lies at the corner (n: the way they push): the corner touches
// already and they hold it. A corner just over the plane that none lies at is not held: a crate
// rocking back onto its face on a floor mesh lay flat, touching by its trailing edge only, its
// leading edge a millimetre and a half above the mesh and swinging down at 3 m/s; taken for
// touching, it went 11 cm into the floor within the step.
bool ContactAt(const std::array<dReal, 3>& corner, const std::vector<dContactGeom>& contacts,
               const dReal n[3])
{
    for (const dContactGeom& k : contacts) {
        const dReal d[3] = {corner[0] - k.pos[0], corner[1] - k.pos[1], corner[2] - k.pos[2]};
        const dReal up = Along(n, d);
        if (Along(d, d) - up * up < AtTheCorner * AtTheCorner) {
            return true;
        }
    }
    return false;
}

// The safe time of a body touching a fixed model that holds it up (`touch`: when it touches it
// along its path), for its corners that do not touch it yet: each may come through the
// contact's plane by no more than ArrivingDepth, swung about the body's centre at its spin as
// that moves on, gravity's pull counted in. A log coming down on one end, or a crate on one
// edge, turns over about it, and its far end swings down onto the floor; let on by a quarter of
// its thickness a step, as the corners it touches by are, a log's far end went 10 to 22 cm into
// the floor and a crate's 10 to 33 cm before its contacts pushed it back out. Where the body
// still comes down into the model at its contacts, they stop it there within the step or bounce
// it off, and swing its far end down faster (a rod landing on one end: half as fast again, more
// when it bounces): each corner is followed as it moves now and as a full bounce leaves it.
// Left to TouchingSafeTime are the corners of a face landing with its contacts (held at the
// first of them to come down, a crate bouncing on a face slightly aslant was turned over by that
// corner), and those beside the line the body turns about through its contacts. A cylinder is
// followed by the corners of its outline: a barrel landing on its rim swings the far side of its
// cap down onto the floor, and unheld it went 3 to 9 cm into a floor mesh at 30 steps a second
// and 13 to 21 cm at 20; into a slab 4 to 14 cm, pushed out of it so hard that it bounced off
// spinning, and where its twin on a floor mesh stood up it fell over.
MeReal ArrivingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                        MeReal step, dReal touch = 0.0)
{
    const bool firstMoves = pair->model1->body != nullptr;
    if (firstMoves == (pair->model2->body != nullptr)) {
        return step;
    }
    const _McdModel& moving = firstMoves ? *pair->model1 : *pair->model2;
    const _McdModel& fixed = firstMoves ? *pair->model2 : *pair->model1;
    const McdGeometryType type = moving.geometry->type;
    const dBodyID id = moving.body->id;
    if ((type != McdTypeBox && type != McdTypeConvexMesh && type != McdTypeCylinder) ||
        !dBodyIsEnabled(id)) {
        return step;
    }
    dVector3 gravity;
    GravityOf(pair, gravity);
    // A body driven by a force of half its weight or more is pressed, not landing: its corners
    // follow that force and what it pushes against, not the free swing followed here, and the
    // touching and tipping holds keep it out of the model. A 48 t crate pushed at 0.8 of its
    // weight against a light ball rocked on its edge and was held for its far corner: the
    // island it pressed lost part of every step, and the light ball under it sank 6.5 cm.
    if (KarmaKit::Pressed(*moving.body, gravity)) {
        return step;
    }
    const dReal side = firstMoves ? 1.0 : -1.0;
    // The contacts that hold it up: where they lie on average, and the way they push it.
    dReal at[3] = {0, 0, 0};
    dReal up[3] = {0, 0, 0};
    int holding = 0;
    for (const dContactGeom& c : contacts) {
        if (std::isfinite(c.depth) && HoldsUp(pair, c, gravity)) {
            for (int a = 0; a < 3; ++a) {
                at[a] += c.pos[a];
                up[a] += side * c.normal[a];
            }
            ++holding;
        }
    }
    const dReal length = std::sqrt(Along(up, up));
    if (holding == 0 || !(length > 0.0)) {
        return step;
    }
    for (int a = 0; a < 3; ++a) {
        at[a] /= holding;
        up[a] /= length;
    }
    // Where the body lies at the touch along its path, and how fast it moves there.
    const bool pulled = dBodyGetGravityMode(id) != 0;
    dReal offset[3];
    PathOffset(&moving, gravity, touch, offset);
    const dReal* now = dBodyGetPosition(id);
    const dReal centre[3] = {now[0] + offset[0], now[1] + offset[1], now[2] + offset[2]};
    dReal v[3];
    dReal w[3];
    std::copy(dBodyGetLinearVel(id), dBodyGetLinearVel(id) + 3, v);
    std::copy(dBodyGetAngularVel(id), dBodyGetAngularVel(id) + 3, w);
    for (int a = 0; a < 3; ++a) {
        v[a] += pulled ? gravity[a] * touch : 0.0;
    }
    // A body moving no faster at any point than gravity's pull adds over one step rests on its
    // contacts as far as the step can tell: a plate rocking a little as it settles on a slab's
    // rim, or a crate settling on the floor. Its corners come down no faster than its weight
    // brings them, which its contacts bear, and the next step's contacts hold them.
    const dReal moves = std::sqrt(Along(v, v)) +
                        std::sqrt(Along(w, w)) * Reach(moving, centre);
    if (pulled && moves <= std::sqrt(Along(gravity, gravity)) * step) {
        return step;
    }
    // As it comes, before its contacts push it.
    const dReal v0[3] = {v[0], v[1], v[2]};
    const dReal w0[3] = {w[0], w[1], w[2]};
    const dReal r[3] = {at[0] - centre[0], at[1] - centre[1], at[2] - centre[2]};
    const dReal there[3] = {v[0] + Cross(w, r, 0), v[1] + Cross(w, r, 1), v[2] + Cross(w, r, 2)};
    const dReal coming = -Along(up, there);
    if (coming > 0.0) {
        dMass mass;
        dBodyGetMass(id, &mass);
        dReal inverse[9];
        InverseInertia(id, inverse);
        const dReal arm[3] = {Cross(r, up, 0), Cross(r, up, 1), Cross(r, up, 2)};
        dReal turn[3];
        for (int i = 0; i < 3; ++i) {
            turn[i] = inverse[3 * i] * arm[0] + inverse[3 * i + 1] * arm[1] +
                      inverse[3 * i + 2] * arm[2];
        }
        const dReal yielding = 1.0 / mass.mass + Along(arm, turn);
        const dReal impulse = 2.0 * coming / yielding;
        if (std::isfinite(impulse) && mass.mass > 0.0) {
            for (int a = 0; a < 3; ++a) {
                v[a] += impulse * up[a] / mass.mass;
                w[a] += impulse * turn[a];
            }
        }
    }
    // A body coming down onto its contacts lands the face they lie in, however slowly: its
    // corners near the plane that come about as fast as they do land with them. A log coming
    // down fast on one end while it turns lifts the other, which falls back once that end has
    // landed. A plate 4 m wide coming down flat at 0.5 m/s across a slab's rim, its contacts
    // all on the slab's side of its centre, was taken to be turned over by a bounce at their
    // middle and held for its face's corners: it lost most of the step, rocked, and two
    // seconds later sank 7 mm into the slab.
    const bool landing = coming > 0.0;
    // The way it turns.
    const dReal spin = std::sqrt(Along(w0, w0));
    const dReal axis[3] = {spin > 0.0 ? w0[0] / spin : 0.0, spin > 0.0 ? w0[1] / spin : 0.0,
                           spin > 0.0 ? w0[2] / spin : 0.0};
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    const dReal thin = Thickness(moving, box);
    // Gravity's pull over the time t moves a body by half of what it adds to its velocity over
    // that time: taken over the whole step, half of it at the step's end.
    dReal v1[3];
    for (int a = 0; a < 3; ++a) {
        v1[a] = v0[a] + (pulled ? gravity[a] * step / 2 : 0.0);
        v[a] += pulled ? gravity[a] * step / 2 : 0.0;
    }
    // No corner comes faster than the body's speed plus its spin times its reach, as it moves
    // either way; one that cannot come on by ArrivingDepth from Near before the plane within
    // the step is left alone, and so is the body when none can (most of a settling pile).
    const dReal reach = Reach(moving, now);
    const dReal fastest =
        std::max(std::sqrt(Along(v, v)) + std::sqrt(Along(w, w)) * reach,
                 std::sqrt(Along(v1, v1)) + std::sqrt(Along(w0, w0)) * reach);
    if (fastest * (1.0 + 1e-9) * (step - touch) <= ArrivingDepth + Near) {
        return step;
    }
    const dReal settling = std::sqrt(Along(gravity, gravity)) * step;
    dReal held = step;
    for (const dContactGeom& c : contacts) {
        if (!std::isfinite(c.depth) || !HoldsUp(pair, c, gravity)) {
            continue;
        }
        const dReal n[3] = {side * c.normal[0], side * c.normal[1], side * c.normal[2]};
        for (std::array<dReal, 3> corner : KarmaKit::HullCorners(moving)) {
            for (int a = 0; a < 3; ++a) {
                corner[a] += offset[a];
            }
            const dReal d[3] = {corner[0] - centre[0], corner[1] - centre[1],
                                corner[2] - centre[2]};
            const dReal height = n[0] * (corner[0] - c.pos[0]) + n[1] * (corner[1] - c.pos[1]) +
                                 n[2] * (corner[2] - c.pos[2]);
            // A corner on the far side of the centre from the plane comes through it only once
            // the body's near side has gone deeper than the contacts let it: the top corners
            // of a plate landing flat are left alone, and the near ones held.
            if (!(height > 0.0) || !(Along(n, d) < 0.0)) {
                continue;
            }
            const dReal velocity[3] = {v[0] + Cross(w, d, 0), v[1] + Cross(w, d, 1),
                                       v[2] + Cross(w, d, 2)};
            // Its contacts may stop the body there or bounce it off: a corner comes at most as
            // fast as either leaves it, or as it comes now (a corner beside the contacts that the
            // bounce lifts comes on when they only stop it).
            const dReal unpushed[3] = {v1[0] + Cross(w0, d, 0), v1[1] + Cross(w0, d, 1),
                                       v1[2] + Cross(w0, d, 2)};
            const dReal speed = std::max(-Along(n, velocity), -Along(n, unpushed));
            // A corner within Near of the plane touches it with the contacts: it settles with
            // them, coming down no faster than gravity's pull over the step brings it, or a
            // contact lies at it and holds it. One swinging down faster with none at it comes
            // through on its own.
            if (height <= Near && (speed <= settling || ContactAt(corner, contacts, n))) {
                continue;
            }
            // Only those its velocity now would bring through by ArrivingDepth are followed.
            if (!(speed > 0.0) || !(speed * (step - touch) - height > ArrivingDepth)) {
                continue;
            }
            const dReal as[3] = {v0[0] + Cross(w0, d, 0), v0[1] + Cross(w0, d, 1),
                                 v0[2] + Cross(w0, d, 2)};
            // A corner lies beside the contacts within half the body's thickness of the line it
            // turns about through them: a log rolling over its edges brings the next ones down
            // onto the floor a little at a time.
            dReal nearest = INFINITY;
            for (const dContactGeom& k : contacts) {
                dReal apart[3] = {corner[0] - k.pos[0], corner[1] - k.pos[1],
                                  corner[2] - k.pos[2]};
                const dReal along = spin > 0.0 ? Along(apart, axis) : 0.0;
                for (int a = 0; a < 3; ++a) {
                    apart[a] -= along * axis[a];
                }
                nearest = std::min(nearest, std::sqrt(Along(apart, apart)));
            }
            const bool withTheFace =
                (height <= ArrivingHeight && landing &&
                 std::fabs(-Along(n, as) - coming) <= coming / 2) ||
                nearest < thin / 2;
            if (withTheFace || !OverTheModel(fixed, corner, n)) {
                continue;
            }
            // Each is followed along the arc it swings on about the body's centre: a log
            // rolling over its edges turns the one after next round, not straight down through
            // the floor.
            for (const Motion& m : {Motion{v, w}, Motion{v1, w0}}) {
                const dReal by = SwingIn(m, d, n, height, step - touch);
                if (by >= 0.0) {
                    held = std::min(held, touch + by);
                }
            }
        }
    }
    return static_cast<MeReal>(held);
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
                 const std::vector<dContactGeom>* known = nullptr,
                 dContactGeom* contact = nullptr)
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

bool LandsOnAFixedModel(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3]);
bool AgainstAFixedSide(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3]);
MeReal LandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                   const dContactGeom& there);
dReal UnheldDepth(McdModelPairID pair);
dReal UnheldAgainstASide(McdModelPairID pair);

// How far from level (as a sine) a face's normal may be for it to count as an upright wall.
constexpr dReal UprightWall = 0.1;

// Whether the contact (`there`) of the pair's moving model with its triangle list lies on an
// upright wall of the mesh: a triangle level within UprightWall against the gravity, facing the
// contact's way, through the contact's point. ODE's contacts on the edges of the triangles of a
// rough floor under a log face sideways too, but lie on no such triangle.
bool OnAnUprightWall(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3])
{
    const dReal pull = std::sqrt(Along(gravity, gravity));
    if (pair->model2->geometry->type != McdTypeTriangleList || !(pull > 0.0)) {
        return false;
    }
    constexpr dReal near = 0.01;
    const dReal low[3] = {there.pos[0] - near, there.pos[1] - near, there.pos[2] - near};
    const dReal high[3] = {there.pos[0] + near, there.pos[1] + near, there.pos[2] + near};
    const std::vector<const WorldTriangle*> found =
        KarmaKit::TrianglesNear(*pair->model2, low, high);
    return std::any_of(found.begin(), found.end(), [&](const WorldTriangle* t) {
        const dReal* n = t->normal.data();
        return std::abs(Along(n, gravity)) <= UprightWall * pull &&
               std::abs(Along(n, there.normal)) >= 0.99 &&
               std::abs(Along(n, there.pos) - t->offset) <= near;
    });
}

// The safe time of a body touching a triangle list already, for the faces of the mesh it does
// not touch yet: its contacts hold it only along their own normals, and a crate pushed fast
// along a room's floor towards a wall of the same mesh went through the wall, a pebble sliding
// down the wall through the floor at its foot. Its path is sampled as a free body's is, each
// sample counting only contacts that face a new way.
MeReal NewFaceSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& known, MeReal step)
{
    dVector3 gravity;
    GravityOf(pair, gravity);
    dReal box1[6];
    dReal box2[6];
    dGeomGetAABB(pair->model1->geom, box1);
    dGeomGetAABB(pair->model2->geom, box2);
    dReal path[3];
    PathOffset(pair->model1, gravity, step, path);
    const dReal travel = std::sqrt(path[0] * path[0] + path[1] * path[1] + path[2] * path[2]);
    const dReal thin =
        ThicknessOnMesh(*pair->model1, *pair->model2, box1, path[0], path[1], path[2]);
    // Moving less than half its thickness it cannot pass through a face it meets: the contacts
    // of the next step catch it, unless it lands on one (or comes against a wall) deeper than a
    // landing goes unheld, as a free body does. A ball touching a wall, dropped along it, met
    // the floor of the same mesh unheld and sank 37 cm into it.
    const bool slow = travel <= thin / 2;
    if (!std::isfinite(travel) || (slow && travel <= UnheldDepth(pair))) {
        return step;
    }
    // Slow, it is held only where it lands on a new face, or comes against one, deeper than a
    // free body is let come unheld (see SlowLandingTime): a ball touching a wall, dropped along
    // it, met the floor of the same mesh unheld and sank 37 cm into it, and a crate slid at a
    // wall of its floor's mesh at 20 m/s, 60 steps a second, tipped over into it. Only the part
    // of its path that the faces it touches do not push back can bring it there: a body resting
    // on the floor, gravity's pull straight into it, goes nowhere new. Sliding along, not down,
    // it may come on into a new face only as far as it may come against a wall unheld: let on
    // by a quarter of its thickness, a crate, a hull, an upright barrel and a ball slid at a
    // wall of the floor's own mesh at 5 to 15 m/s went up to 16 cm into it. Bodies sliding about
    // in a heap on a floor are not searched for walls each step all the same: where the mesh
    // along the path is one flat stretch (below), there is none. And it meets a new face within
    // the step only if it does by the step's end, where a face new against the step's contacts
    // is new against fewer.
    if (slow) {
        dReal across[3] = {path[0], path[1], path[2]};
        for (const dContactGeom& c : known) {
            // The contact pushes the first model, the moving one, along its normal.
            const dReal into = -Along(c.normal, across);
            for (int a = 0; a < 3 && into > 0.0; ++a) {
                across[a] += into * c.normal[a];
            }
        }
        const dReal pull = std::sqrt(Along(gravity, gravity));
        const dReal down = pull > 0.0 ? Along(across, gravity) / pull : 0.0;
        const dReal unheld = UnheldDepth(pair);
        const dReal sideways = std::sqrt(std::max(Along(across, across) - down * down, dReal(0)));
        if (down <= unheld && sideways <= UnheldAgainstASide(pair)) {
            return step;
        }
        // Where the mesh along its path is one flat stretch (no triangle with a corner that is
        // not flat), or where each triangle that is not faces the body the way a face it touches
        // does, there is no new face to meet: a heap settling on a floor goes no further.
        dReal low[3];
        dReal high[3];
        for (int a = 0; a < 3; ++a) {
            low[a] = box1[2 * a] + std::min(path[a], dReal(0));
            high[a] = box1[2 * a + 1] + std::max(path[a], dReal(0));
        }
        thread_local std::vector<const WorldTriangle*> rough;
        KarmaKit::TrianglesNear(KarmaKit::TrianglesOf(*pair->model2), low, high, true, rough);
        const dReal* centre = dGeomGetPosition(pair->model1->geom);
        const bool newFace = std::any_of(rough.begin(), rough.end(), [&](const WorldTriangle* t) {
            dContactGeom facing{};
            const dReal side = Along(t->normal.data(), centre) >= t->offset ? 1.0 : -1.0;
            for (int a = 0; a < 3; ++a) {
                facing.normal[a] = side * t->normal[a];
            }
            return FacesANewWay(facing, known);
        });
        if (!newFace || !TouchAt(pair, gravity, step, box1, box2, nullptr, &known)) {
            return step;
        }
    }
    // The faces it touches now count as known, though the step's contacts left some out: ODE's
    // cylinder test answers a log rolling over a fine mesh with points on the triangles' edges
    // too, pushing it aslant, and each was taken for a face its path ran into at once, holding
    // the log where it was, step after step. But not a face that pushes it back against its
    // path: if the step's contacts left that out, nothing holds it there this step. A barrel
    // shoved into the end wall of a level came to stand a hair from the wall, the step's contacts
    // all on the floor, and was let go on through the wall at 130 m/s.
    std::vector<dContactGeom> touching = known;
    dContactGeom now[MostFaces];
    const int count = FacesMet(pair, gravity, now);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(now[i].depth) || !PushesBack(pair, now[i], gravity, step)) {
            touching.push_back(now[i]);
        }
    }
    // Slow, one sample at the step's end (see SlowLandingTime). Fast, sampled by the length its
    // path would have at its fastest: a body pushed along the floor speeds up over the step, the
    // last stretch between samples up to twice the mean, and a crate kicked at 250 m/s at a wall
    // of the floor's own mesh passed from in front of it to behind its face between two samples.
    // (Its path to the time t is v t + a t t: a s s, at the step's end s, is twice its path to
    // s less twice its path to s / 2.)
    dReal half[3];
    PathOffset(pair->model1, gravity, step / 2, half);
    const dReal speeding = 2 * std::hypot(path[0] - 2 * half[0], path[1] - 2 * half[1],
                                          path[2] - 2 * half[2]);
    dContactGeom there{};
    const dReal touch =
        FirstTouch(pair, gravity, step, slow ? travel : travel + speeding,
                   slow ? 2 * travel : thin, box1, box2, &touching, &there);
    if (touch < 0.0) {
        return step;
    }
    // A wall it comes against holds it as a wall holds a free body thrown at it: a little past
    // its first touch, so that the next step's contacts find the wall. Held at the very touch, a
    // crate sliding into a wall of the floor's own mesh met it by its upper corners only (its
    // lower ones stand on the floor), tipped over them and went 18 cm into the wall. So does a
    // face it lands on coming slowly, as a slow free body is held; one it lands on coming fast
    // holds it at its touch. A log lying on its round is not: ODE's contacts on the triangles'
    // edges push it sideways, each taken for a wall, and a log landing on a rough mesh was let
    // on past them and bounced 37 cm aside.
    // A barrel lying on its round and rolled or shoved into an upright wall is held as a crate
    // is, though: held at the very touch, it went on into the wall by up to half its radius, and
    // shoved on every frame it went through.
    const bool byFaces = pair->model1->geometry->type != McdTypeCylinder ||
                         StandsOnACapOrRim(*pair->model1, gravity) ||
                         OnAnUprightWall(pair, there, gravity);
    if (byFaces && std::isfinite(there.depth) &&
        ((slow && LandsOnAFixedModel(pair, there, gravity)) ||
         AgainstAFixedSide(pair, there, gravity))) {
        return LandingTime(pair, gravity, step, touch, there);
    }
    return slow ? step : static_cast<MeReal>(touch);
}

// How far a body landing on a fixed model goes on into it past its first touch: far enough that
// a face coming down flat meets it by all its corners together. Held at the very touch, one
// corner is found a rounding hair deeper than the others, takes the whole landing and turns the
// body over.
constexpr dReal LandingGoOn = 0.005;
// The same for a face landing on a triangle list past its spread: each corner of the face meets
// the mesh on its own, and a hair past the plane finds it.
constexpr dReal LandingGoOnMesh = 0.001;
// A body landing on a fixed model that would come on into it by more than this past its first
// touch within the step is held at its landing; one coming slower, or resting on it, is not.
constexpr dReal LandingDepth = 0.01;
// The same for a triangle list, at most: a large body coming down onto one at 1.2 m/s (4 cm a
// step at 30 steps a second) is not held. In a heap of bodies settling on a floor mesh, bodies
// tipping and rolling off each other meet the floor that fast, step after step; held at each such
// touch, the heap settled into another shape, in which bodies on top of it crept for a minute.
constexpr dReal LandingDepthOnMesh = 0.04;
// A body comes on into a triangle list unheld by no more than this share of its thickness, and
// never less than UnheldOnMeshLeast: 4 cm is nothing for a 2 m crate, but a 10 cm crate or a
// 5 cm ball landing at 1 m/s sank up to 3 cm into a floor mesh, and on a slab a few millimetres.
constexpr dReal UnheldShareOnMesh = 0.1;
constexpr dReal UnheldOnMeshLeast = 0.005;
// A body coming onto a triangle list more than this many times as fast as would bring it its
// UnheldDepth in a whole step is falling onto it, not settling.
constexpr dReal FallingShare = 2.0;

// How deep a body landing on the pair's fixed model may come into it unheld.
dReal UnheldDepth(McdModelPairID pair)
{
    if (pair->model2->geometry->type != McdTypeTriangleList) {
        return LandingDepth;
    }
    dReal box[6];
    dGeomGetAABB(pair->model1->geom, box);
    const dReal share = UnheldShareOnMesh * Thickness(*pair->model1, box, 0.0);
    return std::clamp(share, UnheldOnMeshLeast, LandingDepthOnMesh);
}

// How deep a body coming against the side of the pair's fixed model (a wall) may come into it
// unheld: no deeper than into a slab, even on a triangle list. Let on as far as a body landing
// on a floor mesh is, a barrel slid into a wall of the floor's own mesh at 10 m/s, 60 steps a
// second, went 4 cm into it. (Bodies settling in a heap meet the floor, not the walls, at each
// step.)
dReal UnheldAgainstASide(McdModelPairID pair)
{
    return std::min(UnheldDepth(pair), LandingDepth);
}

// Whether the pair is a moving body and a fixed model that holds it up where they touch (the
// contact there).
bool LandsOnAFixedModel(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3])
{
    const dReal* n = there.normal;
    return std::isfinite(there.depth) && (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) &&
           HoldsUp(pair, there, gravity);
}

// Whether the pair is a moving body and a fixed model whose side (a wall, a ceiling) it comes
// against where they touch (the contact there): the fixed model pushes it, but does not hold it up.
bool AgainstAFixedSide(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3])
{
    const dReal* n = there.normal;
    return (pair->model1->body != nullptr) != (pair->model2->body != nullptr) &&
           std::isfinite(there.depth) && (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) &&
           !HoldsUp(pair, there, gravity);
}

// How far the two come on into each other at the contact (`there`, found at the time `touch`)
// between that time and the time t: their bodies moved along their paths, each also turning the
// contact's point about its centre at its present spin. A box tipping over about one edge brings
// its other edge down slower than its centre falls.
dReal SinkAlongPath(McdModelPairID pair, const dReal gravity[3], dReal touch, dReal t,
                    const dContactGeom& there)
{
    // The contact pushes the first model along its normal: coming against it sinks it in.
    dReal sink = 0.0;
    const McdModelID models[2] = {pair->model1, pair->model2};
    for (int k = 0; k < 2; ++k) {
        const dReal side = k == 0 ? -1.0 : 1.0;
        dReal from[3];
        dReal to[3];
        PathOffset(models[k], gravity, touch, from);
        PathOffset(models[k], gravity, t, to);
        dReal turn[3] = {0, 0, 0};
        if (models[k]->body != nullptr && dBodyIsEnabled(models[k]->body->id)) {
            const dReal* c = dBodyGetPosition(models[k]->body->id);
            const dReal* w = dBodyGetAngularVel(models[k]->body->id);
            const dReal r[3] = {there.pos[0] - c[0] - from[0], there.pos[1] - c[1] - from[1],
                                there.pos[2] - c[2] - from[2]};
            turn[0] = (w[1] * r[2] - w[2] * r[1]) * (t - touch);
            turn[1] = (w[2] * r[0] - w[0] * r[2]) * (t - touch);
            turn[2] = (w[0] * r[1] - w[1] * r[0]) * (t - touch);
        }
        for (int a = 0; a < 3; ++a) {
            sink += side * there.normal[a] * (to[a] - from[a] + turn[a]);
        }
    }
    return sink;
}

// Whether the triangles of a triangle list within a centimetre of the box all lie in one plane
// (within about 0.01 degree and 0.01 mm), and there are some.
bool InOnePlane(const _McdModel& mesh, const dReal box[6])
{
    constexpr dReal Beyond = 0.01;
    const dReal low[3] = {box[0] - Beyond, box[2] - Beyond, box[4] - Beyond};
    const dReal high[3] = {box[1] + Beyond, box[3] + Beyond, box[5] + Beyond};
    const std::vector<const KarmaKit::WorldTriangle*> near =
        KarmaKit::TrianglesNear(mesh, low, high);
    return !near.empty() &&
           std::all_of(near.begin(), near.end(), [&near](const KarmaKit::WorldTriangle* t) {
               const KarmaKit::WorldTriangle& first = *near.front();
               const dReal way = t->normal[0] * first.normal[0] + t->normal[1] * first.normal[1] +
                                 t->normal[2] * first.normal[2];
               return way > 1.0 - 1e-8 && std::fabs(t->offset - first.offset) < 1e-5;
           });
}

// A face coming down a little aslant lands by its lower side first: this is how far its
// corners that are nearly down (within FlatFace of the contact's plane) lie above the lowest.
// Only corners of the faces turned towards the floor count, however thin the body.
constexpr dReal FlatFace = 0.015;
// A cylinder lies level on its round while its axis is within this of level against a contact's
// plane (the sine of about 2 degrees): a log's touch on a bump of an uneven mesh pushes along
// that triangle's normal, a degree or so off the floor's level.
constexpr dReal LevelLog = 0.035;
// A stretch of a mesh under a landing face is uneven when the face's corners lie higher above
// it than above the face's plane by more than this, one against another.
constexpr dReal UnevenMesh = 1e-4;

// The points by which a body landing level on a floor comes down onto it (the body moved by
// `offset`; up: the way the contact pushes it), and their heights above the lowest along up: the
// corners of a face landing flat (of a box, a hull, a cylinder on its cap) within FlatFace of
// the lowest, at least three; the lowest points of both ends of a cylinder lying level on its
// round (within LevelLog). None for any other landing.
void LandingPoints(const _McdModel& moving, const dReal offset[3], const dReal up[3],
                   std::vector<std::array<dReal, 3>>& points, std::vector<dReal>& heights)
{
    points.clear();
    heights.clear();
    std::vector<std::array<dReal, 3>> candidates;
    std::size_t fewest = 3;
    if (KarmaKit::LandsByAFace(moving, up)) {
        candidates = KarmaKit::FaceCorners(moving, up);
    } else if (moving.geometry->type == McdTypeCylinder) {
        // ODE's cylinder axis is the geom's z: the third column of its rotation.
        const dReal* r = dGeomGetRotation(moving.geom);
        const dReal axis[3] = {r[2], r[6], r[10]};
        const dReal tilt = Along(axis, up);
        if (!(std::fabs(tilt) < LevelLog)) {
            return;
        }
        // Straight down across the axis: from the axis to the lowest line of the round.
        const dReal down[3] = {tilt * axis[0] - up[0], tilt * axis[1] - up[1],
                               tilt * axis[2] - up[2]};
        const dReal across = std::sqrt(Along(down, down));
        const dReal* centre = dGeomGetPosition(moving.geom);
        const dReal radius = moving.geometry->dimensions[0];
        const dReal half = moving.geometry->dimensions[1] / 2;
        for (const dReal end : {half, -half}) {
            std::array<dReal, 3> lowest;
            for (int a = 0; a < 3; ++a) {
                lowest[a] = centre[a] + end * axis[a] + radius * down[a] / across;
            }
            candidates.push_back(lowest);
        }
        fewest = 2;
    }
    dReal least = INFINITY;
    for (std::array<dReal, 3>& p : candidates) {
        for (int a = 0; a < 3; ++a) {
            p[a] += offset[a];
        }
        least = std::min(least, Along(up, p.data()));
    }
    for (const std::array<dReal, 3>& p : candidates) {
        const dReal height = Along(up, p.data()) - least;
        if (height < FlatFace || fewest == 2) {
            points.push_back(p);
            heights.push_back(height);
        }
    }
    if (points.size() < fewest) {
        points.clear();
        heights.clear();
    }
}

// How far the points by which a body lands level (LandingPoints) on an uneven stretch of a
// triangle list lie above the mesh under them: the highest, at most FlatFace (the body moved by
// `offset`; up: the way the contact pushes it). Its first touch is on a bump of the mesh, often
// a single corner of it under its face or at one end of a log: held there, a crate coming down
// fast met the floor by that one point, was turned over about it and sank a fifth of its size,
// and a log sank its other end 17 cm. -1 over a flat stretch (the body meets it by all those
// points together), or where none of them stands over the mesh.
dReal SpreadOverAnUnevenMesh(const _McdModel& moving, const _McdModel& mesh,
                             const dReal offset[3], const dReal up[3])
{
    std::vector<std::array<dReal, 3>> points;
    std::vector<dReal> heights;
    LandingPoints(moving, offset, up, points, heights);
    if (points.empty()) {
        return -1.0;
    }
    KarmaKit::MeshFacing facing(moving, mesh);
    const dReal* centre = dGeomGetPosition(moving.geom);
    const dReal moved[3] = {centre[0] + offset[0], centre[1] + offset[1], centre[2] + offset[2]};
    dReal spread = -1.0;
    dReal least = INFINITY;
    dReal most = -INFINITY;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::array<dReal, 3>& p = points[i];
        // Above the nearest face under it that the body's centre lies in front of.
        const dReal low[3] = {p[0] - FlatFace, p[1] - FlatFace, p[2] - FlatFace};
        const dReal high[3] = {p[0] + FlatFace, p[1] + FlatFace, p[2] + FlatFace};
        dReal above = INFINITY;
        for (const WorldTriangle* t : KarmaKit::TrianglesNear(mesh, low, high)) {
            const int side = facing.Of(*t);
            const dReal ahead = side * (Along(t->normal.data(), moved) - t->offset);
            const dReal gap = side * (Along(t->normal.data(), p.data()) - t->offset);
            if (ahead > 0.0 && std::fabs(gap) < std::fabs(above) && KarmaKit::Over(*t, p)) {
                above = gap;
            }
        }
        if (!std::isfinite(above)) {
            continue;
        }
        spread = std::max({spread, above, dReal(0)});
        // The point's height above the mesh against its height above the lowest point: the
        // same for each point over a flat stretch, however the body lies.
        least = std::min(least, above - heights[i]);
        most = std::max(most, above - heights[i]);
    }
    return spread >= 0.0 && most - least > UnevenMesh ? std::min(spread, FlatFace) : -1.0;
}

// How far the landing face of a box, a hull or a cylinder on its cap coming down onto a fixed
// model (at the time `touch`; there: the contact there) lies aslant: the height of its highest
// corner within FlatFace of the contact's plane. -1 when it lands on an edge or a corner, and for
// other shapes. Held only past its lower side, a crate landing a quarter of a degree aslant
// bounced off one edge of a slab and was flipped over; on a floor mesh, whose corners' contacts
// found only that side, the rest of its face sank on through the mesh by as much as it came in
// the step (a hull from 40 m, 31 cm). Over an uneven stretch of a triangle list, and for a log
// lying level on its round there too, see SpreadOverAnUnevenMesh.
dReal FaceSpread(McdModelPairID pair, const dReal gravity[3], dReal touch,
                 const dContactGeom& there, bool* uneven = nullptr)
{
    if (uneven != nullptr) {
        *uneven = false;
    }
    const bool firstMoves = pair->model1->body != nullptr;
    const _McdModel& moving = firstMoves ? *pair->model1 : *pair->model2;
    // The contact pushes the first model along its normal: the moving model lies on that side.
    const dReal side = firstMoves ? 1.0 : -1.0;
    const dReal up[3] = {side * there.normal[0], side * there.normal[1], side * there.normal[2]};
    const _McdModel& fixed = firstMoves ? *pair->model2 : *pair->model1;
    dReal offset[3];
    PathOffset(&moving, gravity, touch, offset);
    if (fixed.geometry->type == McdTypeTriangleList) {
        const dReal overBumps = SpreadOverAnUnevenMesh(moving, fixed, offset, up);
        if (overBumps >= 0.0) {
            if (uneven != nullptr) {
                *uneven = true;
            }
            return overBumps;
        }
        // Elsewhere only where the mesh near it lies in one plane: on an uneven mesh each corner
        // meets a plane of its own.
        dReal box[6];
        dGeomGetAABB(moving.geom, box);
        for (int a = 0; a < 3; ++a) {
            box[2 * a] += offset[a];
            box[2 * a + 1] += offset[a];
        }
        if (!InOnePlane(fixed, box)) {
            return -1.0;
        }
        // A log lying level on its round (a barrel standing against a wall) lands by both ends:
        // the higher end lies this far from the plane when the lower touches it. Held only
        // past the lower, a barrel leaning a degree into a wall it was thrown at turned about its
        // upper rim and swung its foot 15 cm into the wall.
        if (moving.geometry->type == McdTypeCylinder && !KarmaKit::LandsByAFace(moving, up) &&
            !HoldsUp(pair, there, gravity)) {
            std::vector<std::array<dReal, 3>> points;
            std::vector<dReal> heights;
            LandingPoints(moving, offset, up, points, heights);
            return points.empty() ? -1.0 : *std::max_element(heights.begin(), heights.end());
        }
    }
    if (!KarmaKit::LandsByAFace(moving, up)) {
        return -1.0;
    }
    dReal lowest = 1e30;
    std::vector<dReal> heights;
    // Only the corners of its faces turned down: those of the face over it lie as near in a
    // plate thinner than FlatFace, and a plate of 1 cm was let go on past its touch by its whole
    // thickness, through a floor mesh.
    for (const std::array<dReal, 3>& corner : KarmaKit::FaceCorners(moving, up)) {
        dReal height = 0.0;
        for (int a = 0; a < 3; ++a) {
            height += side * there.normal[a] * (corner[a] + offset[a] - there.pos[a]);
        }
        heights.push_back(height);
        lowest = std::min(lowest, height);
    }
    dReal spread = 0.0;
    int down = 0;
    for (const dReal height : heights) {
        if (height - lowest < FlatFace) {
            spread = std::max(spread, height - lowest);
            ++down;
        }
    }
    // Fewer than three corners nearly down: it lands on an edge or a corner.
    return down >= 3 && std::isfinite(spread) ? spread : -1.0;
}

// How deep the corners of the pair's boxes and hulls lie behind the plane of their contact
// (`there`, found at the time `touch`) by the time t, the deepest, as SinkAlongPath measures the
// contact's own point: each body moved along its path, each corner turned about the centre at its
// present spin from the touch on. A corner lying behind the plane at the touch (over no face of
// the model) counts from there. 0 for other shapes.
dReal CornersSunkAlongPath(McdModelPairID pair, const dReal gravity[3], dReal touch, dReal t,
                           const dContactGeom& there)
{
    dReal deepest = 0.0;
    const McdModelID models[2] = {pair->model1, pair->model2};
    for (int k = 0; k < 2; ++k) {
        const _McdModel& model = *models[k];
        const McdGeometryType type = model.geometry->type;
        if (model.body == nullptr || !dBodyIsEnabled(model.body->id) ||
            (type != McdTypeBox && type != McdTypeConvexMesh)) {
            continue;
        }
        // The contact pushes the first model along its normal: coming against it sinks it in.
        const dReal side = k == 0 ? -1.0 : 1.0;
        dReal from[3];
        dReal to[3];
        PathOffset(&model, gravity, touch, from);
        PathOffset(&model, gravity, t, to);
        const dReal* c = dBodyGetPosition(model.body->id);
        const dReal* w = dBodyGetAngularVel(model.body->id);
        for (const std::array<dReal, 3>& corner : KarmaKit::HullCorners(model)) {
            const dReal r[3] = {corner[0] - c[0], corner[1] - c[1], corner[2] - c[2]};
            const dReal turn[3] = {(w[1] * r[2] - w[2] * r[1]) * (t - touch),
                                   (w[2] * r[0] - w[0] * r[2]) * (t - touch),
                                   (w[0] * r[1] - w[1] * r[0]) * (t - touch)};
            dReal height = 0.0;
            dReal sink = 0.0;
            for (int a = 0; a < 3; ++a) {
                height -= side * there.normal[a] * (corner[a] + from[a] - there.pos[a]);
                sink += side * there.normal[a] * (to[a] - from[a] + turn[a]);
            }
            deepest = std::max(deepest, sink - std::max(height, dReal(0)));
        }
    }
    return deepest;
}

// The time `held` (after the touch at the time `touch`, by the contact `there`), or earlier
// when by then a corner of a box or a hull would lie deeper than `most` behind the contact's
// plane: turning as it lands, a body may bring its contact's point down slowly, or lift it,
// while its other corners swing down fast. A plate of 1 cm, 4 m wide, landing nearly flat and
// rocking was let go on by how slowly its contact came down, and went 3.6 cm through a floor
// mesh in the step.
MeReal HeldByCorners(McdModelPairID pair, const dReal gravity[3], dReal touch, dReal held,
                     const dContactGeom& there, dReal most)
{
    if (CornersSunkAlongPath(pair, gravity, touch, held, there) > most) {
        dReal low = touch;
        Halve(low, held, 16, [&](dReal t) {
            return CornersSunkAlongPath(pair, gravity, touch, t, there) <= most;
        });
        held = low;
    }
    return static_cast<MeReal>(held);
}

// The time a body landing on a fixed model is held to: LandingGoOn past its first touch at the
// time `touch` (there: the contact there), and a face landing aslant as far again as it lies
// aslant (on a triangle list LandingGoOnMesh past that), but no corner of a box or a hull past
// the contact's plane deeper than a quarter of its thickness (against a wall, than the contact
// may come unheld). The whole step when it would come into it no deeper than UnheldDepth (against
// a wall, UnheldAgainstASide) by the step's end.
MeReal LandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                   const dContactGeom& there)
{
    const _McdModel& moving = pair->model1->body != nullptr ? *pair->model1 : *pair->model2;
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    const dReal most = Thickness(moving, box, 0.0) / 4;
    const dReal sunk = SinkAlongPath(pair, gravity, touch, step, there);
    if (!std::isfinite(sunk)) {
        return ArrivingSafeTime(pair, {there}, step, touch);
    }
    // Against a wall its corners come no deeper into it than its contact's point may: a crate
    // slid turned into a wall of the floor's own mesh met it by one corner, swung round about
    // it, and its face's far corner went 16 cm into the wall within the step.
    // A triangle list lets a body settling onto it come on by its UnheldDepth unheld, which a
    // body coming as fast as that in a step does in a heap. One landing more than twice as fast
    // has fallen: it is let on no deeper than into a slab, however late in the step it lands. A
    // 24 t crate landing flat on a floor mesh at 6 m/s near the end of a step went on 3 cm into
    // it, and its contact took some frames to push it back out.
    const bool againstASide = AgainstAFixedSide(pair, there, gravity);
    dReal unheld = againstASide ? UnheldAgainstASide(pair) : UnheldDepth(pair);
    if (step > touch && sunk / (step - touch) * step > FallingShare * unheld) {
        unheld = std::min(unheld, LandingDepth);
    }
    const dReal cornersMost = againstASide ? std::min(most, unheld) : most;
    if (sunk <= unheld) {
        // Its contact's point comes on slowly, or rises, but its other corners may not: a
        // plate 5 cm thick and 4 m wide, landing by one edge and swinging flat fast about it,
        // lifted that edge as fast as its centre fell, and its far edge went through a slab.
        return std::min(HeldByCorners(pair, gravity, touch, step, there, cornersMost),
                        ArrivingSafeTime(pair, {there}, step, touch));
    }
    bool uneven = false;
    const dReal spread = FaceSpread(pair, gravity, touch, there, &uneven);
    // Over an uneven stretch of a mesh it goes on as onto a slab, past the bumps under its face;
    // so does one thrown at a wall or a ceiling of a mesh: sliding on the floor, the floor's
    // friction leaves it short of where its path met the wall, and a hull held a millimetre past
    // its touch at 250 m/s stopped a hair short of the wall, where the next step's contacts found
    // nothing, and went 2.4 cm into it in the shortest step the world takes.
    const dReal goOn = spread >= 0.0 && !uneven &&
                               pair->model2->geometry->type == McdTypeTriangleList &&
                               !AgainstAFixedSide(pair, there, gravity)
                           ? LandingGoOnMesh
                           : LandingGoOn;
    // It goes on no deeper than a quarter of its own thickness, as a touching pair is let
    // sink: a plate of 1 cm landing a degree aslant went on past its touch by the 1 cm its face
    // lay aslant, its centre behind the floor's face, and fell through.
    const dReal on =
        (step - touch) * std::min(goOn + std::max<dReal>(spread, 0.0), most) / sunk;
    return std::min(
        HeldByCorners(pair, gravity, touch, std::min<dReal>(touch + on, step), there,
                      cornersMost),
        ArrivingSafeTime(pair, {there}, step, touch));
}

// Below this thickness a body coming unheld onto a fixed box or hull is held as a touching pair
// is: its contact's point may come on slowly while a far corner swings down fast.
constexpr dReal ThinBody = 0.05;

// The safe time of a body landing on a fixed box or hull unheld (there: its contact): the whole
// step, but for a thin body, held as a pair touching there is, gravity's pull over the step
// counted in. A plate of 1 cm landing 5 degrees aslant on a slab of 2 cm, tipping over about
// its lower edge, swung its far edge down through the slab in the step.
MeReal ThinLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step,
                       const dContactGeom& there)
{
    const _McdModel& moving = pair->model1->body != nullptr ? *pair->model1 : *pair->model2;
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    if (!(Thickness(moving, box, 0.0) < ThinBody)) {
        return step;
    }
    const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
    return TouchingSafeTime(pair, {there}, step, pull, 0.0);
}

// Whether the pair is a cylinder coming down onto a triangle list on its rim: neither flat on a
// cap nor lying on its round (each within about 2.5 degrees; there: their contact). It lands by
// ODE's own test, which pushes it sideways until its rim sinks in deep enough to meet the mesh
// by its outline's corners: held at a shallow touch, a barrel landing on its rim turned over on
// a fine mesh and sank. A log coming down on its round is held as any other lander: let through,
// it sank as far as it came in its last step.
bool OnItsRimOnAMesh(McdModelPairID pair, const dContactGeom& there)
{
    if (pair->model1->geometry->type != McdTypeCylinder ||
        pair->model2->geometry->type != McdTypeTriangleList) {
        return false;
    }
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(pair->model1->geom);
    const dReal* n = there.normal;
    const dReal along = std::fabs(r[2] * n[0] + r[6] * n[1] + r[10] * n[2]);
    return along < 0.999 && along > 0.044;
}

// Whether the two models touch with their bodies moved along their paths by the time t, as
// TouchAt answers; `there` gets the contact a body lands by. A box, a hull or a cylinder lands on
// a triangle list by the contact of its deepest corner (of its outline, for a cylinder) that
// holds it up, when ODE's contact does not: ODE's test answers a corner coming down onto an inner
// edge of a floor's triangles with the edge as a wall, which holds nothing up, and a hull landing
// so from 10 m was let sink 29 cm, a barrel on its cap 7 cm. `atT`, when given, is the contact
// TouchAt found at the time t already (FirstTouch answers the one at its touch): the pair is not
// tested again there.
bool LandingContactAt(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal t,
                      const dReal box1[6], const dReal box2[6], dContactGeom& there,
                      const dContactGeom* atT = nullptr)
{
    if (atT != nullptr) {
        there = *atT;
    } else if (!TouchAt(pair, gravity, t, box1, box2, &there)) {
        return false;
    }
    const McdGeometryType type = pair->model1->geometry->type;
    const bool holdsUp = std::isfinite(there.depth) && HoldsUp(pair, there, gravity);
    const bool pushesBack = std::isfinite(there.depth) && PushesBack(pair, there, gravity, step);
    if (pair->model2->geometry->type != McdTypeTriangleList ||
        (type != McdTypeBox && type != McdTypeConvexMesh && type != McdTypeCylinder) ||
        (holdsUp && pushesBack)) {
        return true;
    }
    const AlongPaths moved(pair, gravity, t);
    dContactGeom found[MostFaces];
    const int count = KarmaKit::HullMeshContacts(*pair->model1, *pair->model2, found, MostFaces);
    const dContactGeom* deepest = nullptr;
    const dContactGeom* deepestBack = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(found[i].depth)) {
            continue;
        }
        if (HoldsUp(pair, found[i], gravity) &&
            (deepest == nullptr || found[i].depth > deepest->depth)) {
            deepest = &found[i];
        }
        if (PushesBack(pair, found[i], gravity, step) &&
            (deepestBack == nullptr || found[i].depth > deepestBack->depth)) {
            deepestBack = &found[i];
        }
    }
    if (!holdsUp && deepest != nullptr) {
        there = *deepest;
    } else if (!pushesBack && deepestBack != nullptr) {
        // Against a wall or a ceiling: by the deepest corner the wall pushes back, where ODE's
        // contact would push the body on along its path.
        there = *deepestBack;
    }
    return true;
}

// How deep a cylinder landing on its rim on a triangle list comes on past its touch: past the
// centimetre at which the step's contacts meet a rim by its outline's corners (Collisions.cpp),
// which hold it up, where ODE's own test pushes it sideways.
constexpr dReal RimLandingDepth = 0.015;

// The time a cylinder landing on its rim on a triangle list is held to (`touch`: its first
// touch; there: the contact there): once its rim has come RimLandingDepth past it, and no later
// than its far rim swings down (ArrivingSafeTime); the whole step when it comes no deeper. Held
// at its very touch, a barrel turned over on ODE's sideways contacts and sank; let on for the
// whole step, a steel barrel landing aslant at 8 m/s went 32 cm into the floor at 20 steps a
// second.
MeReal RimLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                      const dContactGeom& there)
{
    const dReal sunk = SinkAlongPath(pair, gravity, touch, step, there);
    const MeReal swing = ArrivingSafeTime(pair, {there}, step, touch);
    if (!std::isfinite(sunk) || sunk <= RimLandingDepth) {
        return swing;
    }
    const dReal on = (step - touch) * RimLandingDepth / sunk;
    return std::min(static_cast<MeReal>(touch + on), swing);
}

// The time a body landing on a fixed model holding it up is held to (`touch`: its first touch;
// there: the contact there): see LandingTime, and RimLandingTime for a cylinder landing on its
// rim on a triangle list. The whole step for any other pair.
MeReal LandingOrStep(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                     const dContactGeom& there)
{
    if (!LandsOnAFixedModel(pair, there, gravity)) {
        return step;
    }
    if (OnItsRimOnAMesh(pair, there)) {
        return RimLandingTime(pair, gravity, step, touch, there);
    }
    return LandingTime(pair, gravity, step, touch, there);
}

// The safe time of a free pair coming together slower than half the thinner model per step
// (`travel` apart over it): the whole step, unless a body lands on a fixed model holding it up
// and would sink into it deeper than UnheldDepth by the step's end.
MeReal SlowLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal travel,
                       const dReal box1[6], const dReal box2[6])
{
    if (travel <= UnheldDepth(pair) ||
        (pair->model1->body != nullptr) == (pair->model2->body != nullptr)) {
        return step;
    }
    // One sample, at the step's end: moving less than half of either, they cannot pass through
    // each other before it.
    dContactGeom atTouch{};
    const dReal touch =
        FirstTouch(pair, gravity, step, travel, 2 * travel, box1, box2, nullptr, &atTouch);
    dContactGeom there;
    if (touch < 0.0 ||
        !LandingContactAt(pair, gravity, step, touch, box1, box2, there, &atTouch)) {
        return step;
    }
    const dReal* n = there.normal;
    if (std::isfinite(there.depth) && (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) &&
        !HoldsUp(pair, there, gravity)) {
        // Coming against a fixed model's side (a wall, a ceiling) it is held as a landing is,
        // even a hair short of it: there the step's contacts find nothing, and a crate thrown at
        // a wall at 5 to 20 m/s went up to a third of its size into it and was pushed back out.
        return LandingTime(pair, gravity, step, touch, there);
    }
    if (Travel(pair, gravity, touch) <= Near) {
        return ArrivingSafeTime(pair, {there}, step);
    }
    return LandingOrStep(pair, gravity, step, touch, there);
}

// The safe time of a free pair whose path touches at once (at the time `touch`, by the contact
// `there`) where the step's contacts found nothing: a body landing fast on a fixed model is held
// at its landing, and no later than a pair touching there is, gravity's pull over the step
// counted in; so is one thrown at a fixed model's side (a wall, a ceiling); any other only as a
// pair touching there is. A log landing flat on a floor mesh
// with its corners a few millimetres up and down touched it at once, and was let sink a quarter
// of its thickness and more. A landing is held by how fast its contact comes down: a thin plank
// tipping fast over the corner it landed on lifts that corner while its far end swings down,
// and went through a floor mesh within the step.
MeReal TouchingNowSafeTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                           const dContactGeom& there, const dReal box1[6], const dReal box2[6])
{
    MeReal landing = LandingOrStep(pair, gravity, step, touch, there);
    if (landing >= step && AgainstAFixedSide(pair, there, gravity)) {
        // Thrown at a wall (or a ceiling) it is held as a landing is, past its first touch, which
        // lies between now and `touch`: a ball at 250 m/s has come 8 mm on by then.
        dReal free = 0.0;
        dReal first = touch;
        Halve(free, first, 12, [&](dReal t) { return !TouchAt(pair, gravity, t, box1, box2); });
        dContactGeom side;
        if (LandingContactAt(pair, gravity, step, first, box1, box2, side) &&
            AgainstAFixedSide(pair, side, gravity)) {
            landing = std::min(landing, LandingTime(pair, gravity, step, first, side));
        }
    }
    const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
    return std::min({landing, TouchingSafeTime(pair, {there}, step, pull, 0.0),
                     ArrivingSafeTime(pair, {there}, step)});
}

// The safe time of a ball or a log (a body meeting a triangle list through ODE's round tests)
// whose path first touches the mesh at the time `touch`, sampled `thin` apart over `travel`.
// Rolling over a floor mesh it hops a few millimetres off the triangles' edges, and its path
// along the floor meets the mesh again within the step: held to that moment, it lost the rest
// of the step, hung in the air for some frames and rolled less far than on a slab. Coming down
// onto a face that holds it up no deeper than half its thickness on the mesh, nor deeper than a
// landing goes unheld, by the end of the step, it goes on, held only by a face of the mesh its
// path meets facing another way. So does a barrel swinging up on the rim it landed on: it turns
// about that rim, which comes down no further, where its own speed and its turn times its whole
// reach had it coming down fast; held at its touch step after step, it swung up in slow motion.
MeReal RoundLandingSafeTime(McdModelPairID pair, const dReal gravity[3], MeReal step,
                            dReal touch, dReal travel, dReal thin, const dReal box1[6],
                            const dReal box2[6])
{
    dContactGeom there;
    if (!TouchAt(pair, gravity, touch, box1, box2, &there) || !std::isfinite(there.depth) ||
        !HoldsUp(pair, there, gravity)) {
        return static_cast<MeReal>(touch);
    }
    const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
    const dReal sink = OnItsRimOnAMesh(pair, there)
                           ? SinkAlongPath(pair, gravity, touch, step, there)
                           : Approach(*pair->model1, there.normal, pull) * (step - touch);
    if (!std::isfinite(sink) || sink > std::min(thin / 2, UnheldDepth(pair))) {
        return static_cast<MeReal>(touch);
    }
    std::vector<dContactGeom> met;
    {
        const AlongPaths moved(pair, gravity, touch);
        dContactGeom found[MostFaces];
        met.assign(found, found + FacesMet(pair, gravity, found));
    }
    met.push_back(there);
    const dReal next = FirstTouch(pair, gravity, step, travel, thin, box1, box2, &met);
    return next < 0.0 ? step : static_cast<MeReal>(next);
}

// How fast a point of a body tipping about the contacts that hold it up may gain speed towards
// their plane, at most, for each g of gravity into the plane and for a point as far from them as
// the farthest corner: a plank tipping about one edge swings its far edge down at 1.5 g, a plate
// tipping about one corner its far corner at about 1.7 g.
constexpr dReal TipPull = 2.0;

// Whether the point `centre` lies among the points (all in a plane across `up`, or near it): a
// turn round it finds no gap between two of them of half a turn or more.
bool AmongPoints(const dReal centre[3], const std::vector<std::array<dReal, 3>>& points,
                 const dReal across1[3], const dReal across2[3])
{
    if (points.size() < 3) {
        return false;
    }
    // Kept from one call to the next: every body resting on a fixed model is asked each step.
    static thread_local std::vector<dReal> angles;
    angles.clear();
    for (const std::array<dReal, 3>& p : points) {
        const dReal d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        angles.push_back(std::atan2(Along(across2, d), Along(across1, d)));
    }
    std::sort(angles.begin(), angles.end());
    constexpr dReal Half = 3.14159265358979;
    dReal widest = angles.front() + 2 * Half - angles.back();
    for (std::size_t i = 1; i < angles.size(); ++i) {
        widest = std::max(widest, angles[i] - angles[i - 1]);
    }
    return widest < Half;
}

// The safe time of a box or a hull held up on a fixed model by contacts that do not surround its
// centre of mass (one corner, or one edge): gravity tips it over about them within the step, and
// its far side, which the contacts do not hold, comes down the faster the farther it lies from
// them. A plate rocking to rest on a slab at 20 steps a second, held by one edge, came down with
// its other edge 3 cm into the slab, through it, and fell on for good. It is advanced until its
// corners would come through the contact's plane by a quarter of its thickness (counted as 2 cm
// at least).
// `gravity`: the pull it tips under, gravity or gravity and the push on it. Tipped by a push, the
// corners at the face the deepest contact meets (within its depth of that contact's plane, and
// 2 mm at most), or behind it, count as holding it too: the face they lie on pushes them back (a
// crate pressed flat against a wall is not tipping). A corner a hair in front of the face has no
// contact to push it back within the step: a crate leaning on a wall by its upper edge, its lower
// corners 1 to 2 mm off the wall, was turned about that edge by the push and came 5 cm into the
// wall within one step.
MeReal TippingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                       MeReal step, const dReal gravity[3], bool pushed)
{
    const bool firstMoves = pair->model1->body != nullptr;
    const _McdModel& moving = firstMoves ? *pair->model1 : *pair->model2;
    const McdGeometryType type = moving.geometry->type;
    if (firstMoves == (pair->model2->body != nullptr) ||
        (type != McdTypeBox && type != McdTypeConvexMesh) || !dBodyIsEnabled(moving.body->id) ||
        dBodyGetGravityMode(moving.body->id) == 0) {
        return step;
    }
    // The contacts holding it up, and the plane of the deepest (up: the way it pushes the body).
    const dContactGeom* deepest = nullptr;
    static thread_local std::vector<std::array<dReal, 3>> held;
    held.clear();
    for (const dContactGeom& c : contacts) {
        if (std::isfinite(c.depth) && HoldsUp(pair, c, gravity)) {
            held.push_back({c.pos[0], c.pos[1], c.pos[2]});
            if (deepest == nullptr || c.depth > deepest->depth) {
                deepest = &c;
            }
        }
    }
    if (deepest == nullptr) {
        return step;
    }
    const dReal side = firstMoves ? 1.0 : -1.0;
    const dReal up[3] = {side * deepest->normal[0], side * deepest->normal[1],
                         side * deepest->normal[2]};
    const dReal into = -Along(up, gravity);
    // Two directions across `up`, in its plane.
    const bool acrossX = std::fabs(up[0]) < 0.6;
    const dReal otherAxis[3] = {acrossX ? 1.0 : 0.0, acrossX ? 0.0 : 1.0, 0.0};
    dReal across1[3] = {up[1] * otherAxis[2] - up[2] * otherAxis[1],
                        up[2] * otherAxis[0] - up[0] * otherAxis[2],
                        up[0] * otherAxis[1] - up[1] * otherAxis[0]};
    const dReal length = std::sqrt(Along(across1, across1));
    for (dReal& a : across1) {
        a /= length;
    }
    const dReal across2[3] = {up[1] * across1[2] - up[2] * across1[1],
                              up[2] * across1[0] - up[0] * across1[2],
                              up[0] * across1[1] - up[1] * across1[0]};
    const dReal* centre = dBodyGetPosition(moving.body->id);
    if (!(into > 0.0)) {
        return step;
    }
    const std::vector<std::array<dReal, 3>>& corners = KarmaKit::HullCorners(moving);
    for (std::size_t i = 0; pushed && i < corners.size(); ++i) {
        const std::array<dReal, 3>& corner = corners[i];
        const dReal d[3] = {corner[0] - deepest->pos[0], corner[1] - deepest->pos[1],
                            corner[2] - deepest->pos[2]};
        if (Along(up, d) <= std::min(Near, dReal(deepest->depth))) {
            held.push_back(corner);
        }
    }
    if (AmongPoints(centre, held, across1, across2)) {
        return step;
    }
    // The body's contacts with the other fixed models hold it up too: a plank sliding over the
    // seam of two slabs lies over the next one's face as it leaves the first one's.
    McdSpace* space = moving.space;
    for (std::size_t i = 0; space != nullptr && i < space->pairs.size(); ++i) {
        _McdModelPair& other = space->pairs[i];
        if (&other == pair || other.responseData == nullptr || !KarmaKit::PairAlive(other) ||
            (other.model1 != &moving && other.model2 != &moving) ||
            (other.model1->body != nullptr && other.model2->body != nullptr)) {
            continue;
        }
        for (const dContactGeom& c : other.responseData->contacts) {
            if (std::isfinite(c.depth) && HoldsUp(&other, c, gravity)) {
                held.push_back({c.pos[0], c.pos[1], c.pos[2]});
            }
        }
    }
    if (AmongPoints(centre, held, across1, across2)) {
        return step;
    }
    // Each corner's distance across `up` from the nearest contact holding the body up.
    std::vector<dReal> levers;
    dReal farthest = 0.0;
    for (const std::array<dReal, 3>& corner : corners) {
        dReal nearest = INFINITY;
        for (const std::array<dReal, 3>& p : held) {
            const dReal d[3] = {corner[0] - p[0], corner[1] - p[1], corner[2] - p[2]};
            nearest = std::min(nearest, std::hypot(Along(across1, d), Along(across2, d)));
        }
        levers.push_back(nearest);
        farthest = std::max(farthest, nearest);
    }
    if (!(farthest > 0.0)) {
        return step;
    }
    const dReal none[3] = {0, 0, 0};
    std::vector<Closing> closings;
    Closings(moving, up, deepest->pos, none, closings);
    if (closings.size() != corners.size()) {
        return step;
    }
    // Stepped, a corner's speed is gained first and then carries it the whole time.
    const auto sinkAt = [&](dReal t) {
        dReal most = 0.0;
        for (std::size_t i = 0; i < closings.size(); ++i) {
            const dReal gain = TipPull * into * levers[i] / farthest * t;
            most = std::max(most, (closings[i].speed + gain) * t - closings[i].height);
        }
        return most;
    };
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    // Tipped by a push into a wall, whose contacts catch it only at the next step, a corner may
    // come through it by a centimetre only.
    const dReal allowed = pushed ? 0.01 : Thickness(moving, box) / 4;
    const dReal sunk = sinkAt(step);
    if (!std::isfinite(sunk) || sunk <= allowed) {
        return step;
    }
    dReal low = 0.0;
    dReal high = step;
    Halve(low, high, 16, [&](dReal t) { return sinkAt(t) <= allowed; });
    return static_cast<MeReal>(low);
}

// The safe time of a pair that the step's contacts found apart: see McdPairSafeTime.
MeReal FreePairSafeTime(McdModelPairID pair, MeReal step)
{
    dVector3 gravity;
    GravityOf(pair, gravity);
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
    dReal thin = std::min(Thickness(*pair->model1, box1), Thickness(*pair->model2, box2));
    if (pair->model2->geometry->type == McdTypeTriangleList) {
        thin = ThicknessOnMesh(*pair->model1, *pair->model2, box1, dx, dy, dz);
    }
    // Moving less than half the thinner model per step, the two cannot pass through each other:
    // the contacts of the next step catch them. A body landing on a fixed model that fast would
    // still sink as far into it as it came in the step (a 1 m crate dropped 2 m, 18 cm) and rise
    // out over several frames: it is held at its landing.
    if (!std::isfinite(travel)) {
        return step;
    }
    if (travel <= thin / 2) {
        return SlowLandingTime(pair, gravity, step, travel, box1, box2);
    }
    // A box or a hull moving over a fixed one no deeper than it rests in one of its faces, all
    // along its path, cannot pass through it: the contacts of the next step hold it. A plank
    // sliding over the seam of two slabs was held to the moment it met the next one's side,
    // and lost most of a step there.
    if (OverAFace(pair, gravity, step)) {
        return step;
    }
    // A body touching a triangle list already, or at once, where the step's contacts found
    // nothing (set down at no depth, or with its corners past the mesh's edge): held only when it
    // comes towards what it touches faster than half its own thickness in the step, gravity's
    // pull over the step counted in, or when it lands there. Its path touches at once, and a
    // crate flung across a floor mesh to its edge was held to that moment step after step,
    // crawling on in slow motion. It is held by the faces of the mesh its path meets facing
    // another way, as a body touching the mesh is: a hull standing on a room's floor, flung at
    // the wall beside it, went through the wall.
    dContactGeom now;
    if (pair->model2->geometry->type == McdTypeTriangleList &&
        TouchAt(pair, gravity, step / 1024, box1, box2, &now) && std::isfinite(now.depth) &&
        (now.normal[0] != 0.0 || now.normal[1] != 0.0 || now.normal[2] != 0.0)) {
        return std::min(TouchingNowSafeTime(pair, gravity, step, step / 1024, now, box1, box2),
                        NewFaceSafeTime(pair, {now}, step));
    }
    // Sampled by the length its path would have at its fastest under the forces on it, as
    // NewFaceSafeTime samples a touching body's: a body pushed hard from rest speeds up over the
    // step, the last stretch between samples up to twice the mean, and a barrel pushed at
    // 6,000 m/s^2 at a wall 7 m off went from in front of the wall to behind its face between two
    // samples. Gravity's gain (a centimetre a step at 30 steps a second) is left to the samples'
    // overlap, so that a falling body is sampled as before.
    const dReal none[3] = {0, 0, 0};
    dReal whole[2][3];
    dReal half[2][3];
    PathOffset(pair->model1, none, step, whole[0]);
    PathOffset(pair->model2, none, step, whole[1]);
    PathOffset(pair->model1, none, step / 2, half[0]);
    PathOffset(pair->model2, none, step / 2, half[1]);
    dReal gain[3];
    for (int a = 0; a < 3; ++a) {
        gain[a] = (whole[0][a] - 2 * half[0][a]) - (whole[1][a] - 2 * half[1][a]);
    }
    const dReal speeding = 2 * std::hypot(gain[0], gain[1], gain[2]);
    const dReal sampled = std::isfinite(speeding) ? travel + speeding : travel;
    // The contact at the touch answered, as TouchAt finds it there.
    dContactGeom atTouch{};
    const dReal touch =
        FirstTouch(pair, gravity, step, sampled, thin, box1, box2, nullptr, &atTouch);
    if (touch < 0.0) {
        return step;
    }
    // A body that comes down onto a fixed model holding it up within the first millimetres
    // of its path touches it now for the step: a plank tipping over on its edge lifts that
    // edge a hair off the floor each step, and its centre falling brought the edge back at
    // once; held to that moment, step after step, it tipped over in slow motion. It is held
    // as a pair touching there is.
    dContactGeom there = atTouch;
    if (Travel(pair, gravity, touch) <= Near && std::isfinite(there.depth) &&
        HoldsUp(pair, there, gravity)) {
        const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
        return std::min(TouchingSafeTime(pair, {there}, step, pull, 0.0),
                        ArrivingSafeTime(pair, {there}, step));
    }
    // A box or a hull coming down fast on a face onto a fixed model goes on a little past its
    // first touch, as a slower one does, so that its whole face lands: held at the very touch,
    // one corner was found a rounding hair deeper than the others and took the whole landing,
    // and a small crate bouncing on a slab was flipped over and thrown metres aside. So does a
    // body landing level on an uneven stretch of a triangle list (see FaceSpread). On a triangle
    // list, one that comes no deeper at its contact than a landing goes unheld (a plank tipping
    // over about it) is held at its touch: its corners meet the mesh one by one.
    // So does any body thrown at the side of a triangle list (a wall, a ceiling): held at the
    // very touch, a ball rolling on the floor at the wall was left a hair short of it by the
    // floor's friction, and the next step's contacts found nothing to hold it.
    const bool lands =
        LandingContactAt(pair, gravity, step, touch, box1, box2, there, &atTouch);
    if (lands && std::isfinite(there.depth) && LandsOnAFixedModel(pair, there, gravity) &&
        FaceSpread(pair, gravity, touch, there) >= 0.0) {
        const MeReal landing = LandingTime(pair, gravity, step, touch, there);
        if (landing < step) {
            return landing;
        }
        if (pair->model2->geometry->type != McdTypeTriangleList) {
            return ThinLandingTime(pair, gravity, step, there);
        }
    } else if (lands && pair->model2->geometry->type == McdTypeTriangleList &&
               AgainstAFixedSide(pair, there, gravity)) {
        const MeReal held = LandingTime(pair, gravity, step, touch, there);
        if (held < step) {
            return held;
        }
    }
    // A ball or a log coming down onto the mesh's floor as it rolls on over it.
    if (pair->model2->geometry->type == McdTypeTriangleList &&
        !MeetsMeshByCorners(*pair->model1, dx, dy, dz)) {
        return RoundLandingSafeTime(pair, gravity, step, touch, sampled, thin, box1, box2);
    }
    // A box or a hull whose path touches a triangle list holding it up within the depth a
    // landing goes unheld touches it now for the step, and is held as a pair touching there is:
    // a plate 4 m wide swinging flat about the corner it landed on lifted that corner as fast as
    // its centre fell, a few millimetres over the mesh, and held at its touch (the touch of its
    // path, which does not turn) step after step it came down in slow motion.
    if (lands && pair->model2->geometry->type == McdTypeTriangleList &&
        std::isfinite(there.depth) && LandsOnAFixedModel(pair, there, gravity) &&
        Travel(pair, gravity, touch) <= UnheldDepth(pair)) {
        const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
        return std::max(static_cast<MeReal>(touch),
                        TouchingSafeTime(pair, {there}, step, pull, 0.0));
    }
    return static_cast<MeReal>(touch);
}

// The body of a pair of a box or a hull and a fixed model moved along its path by the time t and
// turned to `turn` (a quaternion), for as long as this lives.
class Turned {
public:
    Turned(const _McdModel& moving, const dReal gravity[3], dReal t, const dQuaternion turn)
        : mId(moving.body->id)
    {
        const dReal* p = dBodyGetPosition(mId);
        std::copy(p, p + 3, mStart);
        const dReal* q = dBodyGetQuaternion(mId);
        std::copy(q, q + 4, mTurn);
        dReal offset[3];
        PathOffset(&moving, gravity, t, offset);
        dBodySetPosition(mId, p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
        dBodySetQuaternion(mId, turn);
    }
    ~Turned()
    {
        dBodySetQuaternion(mId, mTurn);
        dBodySetPosition(mId, mStart[0], mStart[1], mStart[2]);
    }
    Turned(const Turned&) = delete;
    Turned& operator=(const Turned&) = delete;

private:
    dBodyID mId;
    dReal mStart[3] = {};
    dQuaternion mTurn = {1, 0, 0, 0};
};

// How a free body turns: its spin in the world for a quaternion, its angular momentum kept (a
// log spinning about a slanted axis wobbles: its spin swings round within a step).
class FreeTurn {
public:
    explicit FreeTurn(dBodyID id)
    {
        dMass mass;
        dBodyGetMass(id, &mass);
        const dReal* a = mass.I;
        const dReal m[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
        std::copy(m, m + 9, mInertia);
        // The angular momentum: the world inertia times the spin, R I R^T w.
        const dReal* r = dBodyGetRotation(id);
        const dReal* w = dBodyGetAngularVel(id);
        dReal own[3];
        for (int i = 0; i < 3; ++i) {
            own[i] = r[i] * w[0] + r[4 + i] * w[1] + r[8 + i] * w[2];
        }
        dReal spun[3];
        for (int i = 0; i < 3; ++i) {
            spun[i] = m[3 * i] * own[0] + m[3 * i + 1] * own[1] + m[3 * i + 2] * own[2];
        }
        for (int i = 0; i < 3; ++i) {
            mMomentum[i] = r[4 * i] * spun[0] + r[4 * i + 1] * spun[1] + r[4 * i + 2] * spun[2];
        }
        std::copy(w, w + 3, mStartSpin);
    }
    // The spin at the turn q: R^T L in the body, divided by its inertia, back through R.
    void SpinAt(const dQuaternion q, dReal w[3]) const
    {
        dMatrix3 r;
        dQtoR(q, r);
        dReal own[3];
        for (int i = 0; i < 3; ++i) {
            own[i] = r[i] * mMomentum[0] + r[4 + i] * mMomentum[1] + r[8 + i] * mMomentum[2];
        }
        // Solves the body's inertia for the spin (symmetric, positive: by Cramer's rule).
        const dReal* m = mInertia;
        const dReal det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                          m[2] * (m[3] * m[7] - m[4] * m[6]);
        if (!(std::fabs(det) > 0.0)) {
            std::copy(mStartSpin, mStartSpin + 3, w);
            return;
        }
        dReal body[3];
        for (int c = 0; c < 3; ++c) {
            dReal k[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
            for (int i = 0; i < 3; ++i) {
                k[3 * i + c] = own[i];
            }
            body[c] = (k[0] * (k[4] * k[8] - k[5] * k[7]) - k[1] * (k[3] * k[8] - k[5] * k[6]) +
                       k[2] * (k[3] * k[7] - k[4] * k[6])) /
                      det;
        }
        for (int i = 0; i < 3; ++i) {
            w[i] = r[4 * i] * body[0] + r[4 * i + 1] * body[1] + r[4 * i + 2] * body[2];
        }
    }
    // The quaternion q turned on at the spin w for the time t.
    static void Advance(const dQuaternion q, const dReal w[3], dReal t, dQuaternion out)
    {
        const dReal spin = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (!(spin * t > 0.0)) {
            std::copy(q, q + 4, out);
            return;
        }
        dQuaternion by;
        dQFromAxisAndAngle(by, w[0], w[1], w[2], spin * t);
        dQMultiply0(out, by, q);
        dNormalize4(out);
    }

private:
    dReal mInertia[9] = {};
    dReal mMomentum[3] = {};
    dReal mStartSpin[3] = {};
};

// A body whose turn brings a point down onto a fixed model it has just left, slower than this
// (m/s), rolls on over it: a log rolling over its edges brings the next one down that fast.
constexpr dReal RollingOn = 1.5;

// How fast the point of a moving model where it touches a fixed model (the contact there, at
// the time `touch` along its path) comes into it: its body's velocity there against the way the
// contact pushes it.
dReal TouchSpeed(const _McdModel& moving, const dReal gravity[3], dReal touch,
                 const dContactGeom& there)
{
    const dBodyID id = moving.body->id;
    const dReal* v = dBodyGetLinearVel(id);
    const dReal* w = dBodyGetAngularVel(id);
    const dReal* p = dBodyGetPosition(id);
    dReal offset[3];
    PathOffset(&moving, gravity, touch, offset);
    const dReal r[3] = {there.pos[0] - p[0] - offset[0], there.pos[1] - p[1] - offset[1],
                        there.pos[2] - p[2] - offset[2]};
    const bool pulled = dBodyGetGravityMode(id) != 0;
    dReal at[3];
    for (int a = 0; a < 3; ++a) {
        at[a] = v[a] + Cross(w, r, a) + (pulled ? gravity[a] * touch : 0.0);
    }
    dReal n[3] = {there.normal[0], there.normal[1], there.normal[2]};
    // Which way is "out of the fixed model": the side the body's centre lies on.
    const dReal centre[3] = {p[0] + offset[0] - there.pos[0], p[1] + offset[1] - there.pos[1],
                             p[2] + offset[2] - there.pos[2]};
    if (Along(n, centre) < 0.0) {
        for (dReal& x : n) {
            x = -x;
        }
    }
    return std::fabs(Along(n, n)) > 0.0 ? -Along(n, at) : 0.0;
}

// Each turn of a sample is at most this (radians), the body's spin taken afresh at each.
constexpr dReal MostTurnPerSample = 0.1;

// The time a box, a hull or a cylinder spinning past a fixed model is held to: a little past the
// moment it touches it, turned as it spins while it moves along its path, once its point there
// has come on into it by ArrivingDepth. Negative when it does not touch it within the step, when
// it touches it already, when that point comes slower than RollingOn, and for a body turning too
// slowly for its far end to swing more than ArrivingHeight. Its path alone, taken straight,
// misses the far end of a log or a crate bouncing off one end and turning over: in the step it
// swung 50 cm into the floor, unseen. So does the far side of a barrel's cap, lifted off the
// rim it swings up on: held when it touches the floor as it does while it stays on that rim, a
// barrel swinging up on a slab and its twin on a floor mesh kept turning alike.
dReal SpinningTouch(McdModelPairID pair, MeReal step)
{
    const bool firstMoves = pair->model1->body != nullptr;
    if (firstMoves == (pair->model2->body != nullptr)) {
        return -1.0;
    }
    const _McdModel& moving = firstMoves ? *pair->model1 : *pair->model2;
    const McdGeometryType type = moving.geometry->type;
    if ((type != McdTypeBox && type != McdTypeConvexMesh && type != McdTypeCylinder) ||
        !dBodyIsEnabled(moving.body->id)) {
        return -1.0;
    }
    const dBodyID id = moving.body->id;
    const dReal* w = dBodyGetAngularVel(id);
    const dReal spin = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const dReal reach = Reach(moving, dBodyGetPosition(id));
    const dReal swing = spin * step * reach;
    if (!std::isfinite(swing) || !(swing > ArrivingHeight)) {
        return -1.0;
    }
    dVector3 gravity;
    GravityOf(pair, gravity);
    // A pressed body turns as what drives it and what it presses on make it, not as a body
    // swinging free onto the model.
    if (KarmaKit::Pressed(*moving.body, gravity)) {
        return -1.0;
    }
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    dReal path[3];
    PathOffset(&moving, gravity, step, path);
    // However it turns about its centre, each point of the body stays within its reach of where
    // it lies now, and within its spin's angle over the step times that reach: a body spinning
    // about a slanted axis wobbles, its spin growing by as much as the square root of the ratio
    // of its largest and smallest moment of inertia (bounded from its inertia's rows). Its centre
    // goes along its path (v t + a t^2) by no more than |v| step + |a| step^2 on each axis within
    // the step. A body whose box so widened misses the fixed model's box cannot touch it: a body
    // in a pile turning over high above the floor, or lying on others just above it, needs no
    // search.
    const _McdModel& fixed = firstMoves ? *pair->model2 : *pair->model1;
    if (fixed.geom != nullptr) {
        const dReal* v = dBodyGetLinearVel(id);
        dMass mass;
        dBodyGetMass(id, &mass);
        const dReal* inertia = mass.I;
        dReal largest = 0.0;
        dReal smallest = INFINITY;
        for (int i = 0; i < 3; ++i) {
            dReal off = 0.0;
            for (int j = 0; j < 3; ++j) {
                off += j != i ? std::fabs(inertia[4 * i + j]) : 0.0;
            }
            largest = std::max(largest, inertia[5 * i] + off);
            smallest = std::min(smallest, inertia[5 * i] - off);
        }
        const dReal wobble = smallest > 0.0 ? std::sqrt(largest / smallest) : INFINITY;
        const dReal turn = std::min(spin * step * wobble, 2.0) * reach;
        dReal around[6];
        dReal other[6];
        dGeomGetAABB(fixed.geom, other);
        for (int a = 0; a < 3; ++a) {
            const dReal along = std::fabs(v[a]) * step + std::fabs(path[a] - v[a] * step);
            around[2 * a] = box[2 * a] - turn - along;
            around[2 * a + 1] = box[2 * a + 1] + turn + along;
        }
        const bool apart = around[0] > other[1] || other[0] > around[1] ||
                           around[2] > other[3] || other[2] > around[3] ||
                           around[4] > other[5] || other[4] > around[5];
        if (apart) {
            return -1.0;
        }
    }
    const dReal travel = swing + std::sqrt(Along(path, path));
    const dReal thin = Thickness(moving, box);
    constexpr int MostSamples = 64;
    const int samples = static_cast<int>(std::min<dReal>(
        std::max(std::ceil(travel / (thin / 2)), std::ceil(spin * step / MostTurnPerSample)),
        MostSamples));
    // The turn at each sample, the spin taken afresh at each.
    const FreeTurn turning(id);
    std::vector<std::array<dReal, 4>> turns(static_cast<std::size_t>(samples) + 1);
    std::copy(dBodyGetQuaternion(id), dBodyGetQuaternion(id) + 4, turns[0].data());
    const dReal each = step / samples;
    for (int i = 0; i < samples; ++i) {
        dReal now[3];
        turning.SpinAt(turns[i].data(), now);
        FreeTurn::Advance(turns[i].data(), now, each, turns[i + 1].data());
    }
    dContactGeom found[1];
    // The fixed model's box: a turned body whose own box misses it (by more than BoxesMeetAt's
    // margin) touches nothing of it, and ODE's mesh tests need not be asked. Most samples of a
    // body turning over above the floor lie so.
    dReal fixedBox[6] = {-INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY};
    if (fixed.geom != nullptr) {
        dGeomGetAABB(fixed.geom, fixedBox);
    }
    // Whether it touches at the time t: turned on from the sample before.
    const auto touches = [&](dReal t) {
        const int i = std::min(static_cast<int>(t / each), samples);
        dReal now[3];
        turning.SpinAt(turns[i].data(), now);
        dQuaternion q;
        FreeTurn::Advance(turns[i].data(), now, t - i * each, q);
        const Turned turned(moving, gravity, t, q);
        dReal at[6];
        dGeomGetAABB(moving.geom, at);
        if (BoxesApart(at, fixedBox)) {
            return false;
        }
        return Contacts(*pair, 1, found) > 0;
    };
    if (touches(0.0)) {
        return -1.0;
    }
    dReal free = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const dReal t = each * i;
        if (!touches(t)) {
            free = t;
            continue;
        }
        dReal touch = t;
        for (int k = 0; k < 12; ++k) {
            const dReal middle = (free + touch) / 2;
            (touches(middle) ? touch : free) = middle;
        }
        // The contacts of the next step then hold it there.
        touches(touch);
        const dReal coming = TouchSpeed(moving, gravity, touch, found[0]);
        return coming > RollingOn ? std::min<dReal>(touch + ArrivingDepth / coming, step) : -1.0;
    }
    return -1.0;
}

// The time a box or a hull touching a triangle list, spinning, is held to for the faces of the
// mesh its turn brings it against: a little past the moment one of them, facing another way than
// its contacts (`known`), touches it, turned as it spins while it moves along its path, once its
// point there has come on into it by ArrivingDepth. Negative when it meets none within the step,
// or meets one already, and for a body turning too slowly for its far end to swing more than
// ArrivingHeight. The search for new faces along its path alone (NewFaceSafeTime), taken
// straight, misses the turn: a crate kicked turned along the floor at a wall of the floor's own
// mesh at 25 m/s met the wall by one corner and came off it spinning fast about the upright, and
// a step later, touching the floor alone, swung its next corner 5 to 7 cm into the wall, unseen.
dReal SpinningNewFace(McdModelPairID pair, const std::vector<dContactGeom>& known, MeReal step)
{
    const _McdModel& moving = *pair->model1;
    const _McdModel& mesh = *pair->model2;
    if (moving.body == nullptr || mesh.body != nullptr ||
        mesh.geometry->type != McdTypeTriangleList) {
        return -1.0;
    }
    const McdGeometryType type = moving.geometry->type;
    const dBodyID id = moving.body->id;
    if ((type != McdTypeBox && type != McdTypeConvexMesh) || !dBodyIsEnabled(id)) {
        return -1.0;
    }
    const dReal* w = dBodyGetAngularVel(id);
    const dReal spin = std::sqrt(Along(w, w));
    const dReal reach = Reach(moving, dBodyGetPosition(id));
    const dReal swing = spin * step * reach;
    if (!std::isfinite(swing) || !(swing > ArrivingHeight)) {
        return -1.0;
    }
    dVector3 gravity;
    GravityOf(pair, gravity);
    // A pressed body turns as what drives it and what it presses on make it (see SpinningTouch).
    if (KarmaKit::Pressed(*moving.body, gravity)) {
        return -1.0;
    }
    // Where it may reach within the step, as SpinningTouch bounds it: within its spin's angle
    // over the step (its wobble counted in) times its reach, and its path's stretch on each axis.
    dReal box[6];
    dGeomGetAABB(moving.geom, box);
    dReal path[3];
    PathOffset(&moving, gravity, step, path);
    const dReal* v = dBodyGetLinearVel(id);
    dMass mass;
    dBodyGetMass(id, &mass);
    dReal largest = 0.0;
    dReal smallest = INFINITY;
    for (int i = 0; i < 3; ++i) {
        dReal off = 0.0;
        for (int j = 0; j < 3; ++j) {
            off += j != i ? std::fabs(mass.I[4 * i + j]) : 0.0;
        }
        largest = std::max(largest, mass.I[5 * i] + off);
        smallest = std::min(smallest, mass.I[5 * i] - off);
    }
    const dReal wobble = smallest > 0.0 ? std::sqrt(largest / smallest) : INFINITY;
    const dReal turn = std::min(spin * step * wobble, 2.0) * reach;
    dReal low[3];
    dReal high[3];
    for (int a = 0; a < 3; ++a) {
        const dReal along = std::fabs(v[a]) * step + std::fabs(path[a] - v[a] * step);
        low[a] = box[2 * a] - turn - along;
        high[a] = box[2 * a + 1] + turn + along;
    }
    // Only a triangle with a corner that is not flat can be a face facing another way than those
    // it touches (as NewFaceSafeTime looks for them): a crate spinning on an open floor has none
    // in reach, and is not searched.
    thread_local std::vector<const WorldTriangle*> rough;
    KarmaKit::TrianglesNear(KarmaKit::TrianglesOf(mesh), low, high, true, rough);
    const dReal* centre = dBodyGetPosition(id);
    const bool newFace = std::any_of(rough.begin(), rough.end(), [&](const WorldTriangle* t) {
        dContactGeom facing{};
        const dReal side = Along(t->normal.data(), centre) >= t->offset ? 1.0 : -1.0;
        for (int a = 0; a < 3; ++a) {
            facing.normal[a] = side * t->normal[a];
        }
        return FacesANewWay(facing, known);
    });
    if (!newFace) {
        return -1.0;
    }
    const dReal thin = Thickness(moving, box);
    const dReal travel = swing + std::sqrt(Along(path, path));
    constexpr int MostSamples = 64;
    const int samples = static_cast<int>(std::min<dReal>(
        std::max(std::ceil(travel / (thin / 2)), std::ceil(spin * step / MostTurnPerSample)),
        MostSamples));
    // The turn at each sample, the spin taken afresh at each.
    const FreeTurn turning(id);
    std::vector<std::array<dReal, 4>> turns(static_cast<std::size_t>(samples) + 1);
    std::copy(dBodyGetQuaternion(id), dBodyGetQuaternion(id) + 4, turns[0].data());
    const dReal each = step / samples;
    for (int i = 0; i < samples; ++i) {
        dReal now[3];
        turning.SpinAt(turns[i].data(), now);
        FreeTurn::Advance(turns[i].data(), now, each, turns[i + 1].data());
    }
    dContactGeom found{};
    // Whether a face facing a new way touches it at the time t: turned on from the sample
    // before. `found` gets its contact.
    const auto touches = [&](dReal t) {
        const int i = std::min(static_cast<int>(t / each), samples);
        dReal now[3];
        turning.SpinAt(turns[i].data(), now);
        dQuaternion q;
        FreeTurn::Advance(turns[i].data(), now, t - i * each, q);
        const Turned turned(moving, gravity, t, q);
        dContactGeom met[MostFaces];
        const int count = FacesMet(pair, gravity, met);
        for (int k = 0; k < count; ++k) {
            if (std::isfinite(met[k].depth) && FacesANewWay(met[k], known)) {
                found = met[k];
                return true;
            }
        }
        return false;
    };
    if (touches(0.0)) {
        return -1.0;
    }
    dReal free = 0.0;
    for (int i = 1; i <= samples; ++i) {
        const dReal t = each * i;
        if (!touches(t)) {
            free = t;
            continue;
        }
        dReal touch = t;
        Halve(free, touch, 12, [&](dReal m) { return !touches(m); });
        touches(touch);
        const dReal coming = TouchSpeed(moving, gravity, touch, found);
        return coming > 0.0 ? std::min<dReal>(touch + ArrivingDepth / coming, step) : -1.0;
    }
    return -1.0;
}

} // namespace

MeReal McdPairSafeTime(McdModelPairID pair, MeReal step)
{
    if (pair == nullptr || pair->model1 == nullptr || pair->model2 == nullptr ||
        !KarmaKit::PairAlive(*pair) || !(step > 0.0f) || !std::isfinite(step)) {
        return step;
    }
    if (pair->responseData != nullptr && !pair->responseData->contacts.empty()) {
        const dReal none[3] = {0, 0, 0};
        const std::vector<dContactGeom>& contacts = pair->responseData->contacts;
        dVector3 gravity;
        GravityOf(pair, gravity);
        MeReal touching = std::min({TouchingSafeTime(pair, contacts, step, none, 0.02),
                                    TippingSafeTime(pair, contacts, step, gravity, false),
                                    ArrivingSafeTime(pair, contacts, step)});
        // Pushed harder than gravity pulls, it tips under the push too: a 0.5 m cube pushed at
        // 3,000 m/s^2 against a wall, leaning back a fraction of a degree on its lower edge,
        // was tipped top-first through the wall within one step.
        const MdtBodyID body = pair->model1->body != nullptr ? pair->model1->body
                                                             : pair->model2->body;
        if (body != nullptr && dBodyIsEnabled(body->id)) {
            dReal push[3];
            KarmaKit::ForcePull(body, push);
            if (Along(push, push) > Along(gravity, gravity)) {
                const dReal pull[3] = {gravity[0] + push[0], gravity[1] + push[1],
                                       gravity[2] + push[2]};
                touching = std::min(touching, TippingSafeTime(pair, contacts, step, pull, true));
            }
        }
        if (pair->model2->geometry->type != McdTypeTriangleList) {
            return touching;
        }
        touching = std::min(touching, NewFaceSafeTime(pair, contacts, step));
        // And for the faces its spin brings it against, which its path alone does not.
        const dReal turned = SpinningNewFace(pair, contacts, step);
        return turned >= 0.0 ? std::min(touching, static_cast<MeReal>(turned)) : touching;
    }
    const MeReal free = FreePairSafeTime(pair, step);
    const dReal turned = SpinningTouch(pair, step);
    return turned >= 0.0 ? std::min(free, static_cast<MeReal>(turned)) : free;
}

namespace KarmaKit {

bool Pressed(const MdtBody& body, const dReal gravity[3])
{
    dMass own;
    dBodyGetMass(body.id, &own);
    const dReal* force = dBodyGetForce(body.id);
    const dReal weight = own.mass * std::sqrt(Along(gravity, gravity));
    return std::sqrt(Along(force, force)) >= weight / 2;
}

dReal ThicknessOf(const _McdModel& model, dReal least)
{
    dReal box[6];
    dGeomGetAABB(model.geom, box);
    return Thickness(model, box, least);
}

} // namespace KarmaKit
