// The safe times of a pair touching already: how far its surfaces may come on into each other
// within the step, and how far the corners of a body held up on a fixed model that do not touch
// yet may swing down through the contact's plane.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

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

namespace {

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

} // namespace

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
                        MeReal step, dReal touch)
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
    // The corners as the body lies now, the same for every contact.
    const std::vector<std::array<dReal, 3>>& corners = KarmaKit::HullCorners(moving);
    dReal held = step;
    for (const dContactGeom& c : contacts) {
        if (!std::isfinite(c.depth) || !HoldsUp(pair, c, gravity)) {
            continue;
        }
        const dReal n[3] = {side * c.normal[0], side * c.normal[1], side * c.normal[2]};
        for (std::array<dReal, 3> corner : corners) {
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

} // namespace KarmaKit::SafeTimeParts
