// The safe time of a box or a hull held up on a fixed model and tipping about its contacts, under
// gravity or under a push harder than gravity: its corners swinging down must not come through
// the contacts' plane within the step.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

namespace {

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

} // namespace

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
    // A cylinder tips under a push by the corners of its outline as a hull does: an upright
    // barrel pushed hard at a wall, leaning on it by its upper rim, was turned about that rim and
    // came in at its foot. Under gravity alone it rolls and rocks on its rims, held elsewhere.
    const bool outline = type == McdTypeBox || type == McdTypeConvexMesh ||
                         (pushed && type == McdTypeCylinder);
    if (firstMoves == (pair->model2->body != nullptr) || !outline ||
        !dBodyIsEnabled(moving.body->id) ||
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
    CornerClosings(moving, up, deepest->pos, none, closings);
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

} // namespace KarmaKit::SafeTimeParts
