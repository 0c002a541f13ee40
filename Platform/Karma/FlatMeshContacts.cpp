// Balls and logs over a flat stretch of a triangle list meet it as they meet a slab: at the
// lowest points of their shape against the stretch's plane. A barrel standing on its rim meets
// the stretch, and a slab's face, at its rim's lowest point against the plane.

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Points of a rim this close above a plane touch it too, as a cap comes down flat onto it.
constexpr dReal RimTouching = 0.001;

// Triangles this close in direction (about 0.01 degree) and in offset lie in one plane.
constexpr dReal SameWay = 1.0 - 1e-8;
constexpr dReal SamePlane = 1e-5;

// How far beyond the body's box a triangle still counts as under it.
constexpr dReal Beyond = 0.01;

// A cylinder lies on its round while its axis is within this of level against the plane (the
// sine of about 17 degrees): past it, it stands on a rim.
constexpr dReal Lying = 0.3;

// An end of a log this close above the plane touches it too: a log landing level touches with
// both ends at once, one of them a rounding hair above the plane, and met by one end alone it
// bounced off turning end over end.
constexpr dReal Touching = 0.001;
// The same for a log coming onto the plane faster than LandingSpeed (m/s): an end this close
// touches too. A barrel thrown at a wall leaning a degree into it met it by its upper rim alone,
// turned about it and swung its foot 15 cm into the wall.
constexpr dReal LandingSpeed = 0.5;
constexpr dReal LandingGap = 0.01;

// A box's corner this close above a floor mesh, coming down faster than LandingSpeed, meets it
// as it would a slab.
constexpr dReal EdgeGap = 0.005;
// A hull's such corner lands with its contacts when the fastest of them comes down at least
// this share as fast as it does.
constexpr dReal WithTheContacts = 0.75;
// Contacts this close in direction push one way; a contact this close to a corner, across the
// plane, lies at it.
constexpr dReal OneWay = 0.9998;
constexpr dReal AtTheCorner = 0.01;

using KarmaKit::Along;

// A triangle of the plane of the triangles near the box, when they are one flat stretch: all in
// one plane, and none with a corner on the mesh's rim, at a hole or on a fold, unless
// `overRim` is given: then such triangles count too, and it tells whether there were any (the
// body's lowest points must then stand over the triangles of `near`). Else none.
const KarmaKit::WorldTriangle* FlatStretchUnder(const _McdModel& mesh, const dReal box[6],
                                                bool* overRim,
                                                std::vector<const KarmaKit::WorldTriangle*>& near)
{
    const dReal low[3] = {box[0] - Beyond, box[2] - Beyond, box[4] - Beyond};
    const dReal high[3] = {box[1] + Beyond, box[3] + Beyond, box[5] + Beyond};
    const KarmaKit::MeshInWorld& world = KarmaKit::TrianglesOf(mesh);
    KarmaKit::TrianglesNear(world, low, high, true, near);
    const bool rough = !near.empty();
    if (rough && overRim == nullptr) {
        return nullptr;
    }
    if (overRim != nullptr) {
        *overRim = rough;
    }
    KarmaKit::TrianglesNear(world, low, high, false, near);
    if (near.empty()) {
        return nullptr;
    }
    const KarmaKit::WorldTriangle& first = *near.front();
    for (const KarmaKit::WorldTriangle* t : near) {
        if (Along(t->normal.data(), first.normal.data()) < SameWay ||
            std::fabs(t->offset - first.offset) > SamePlane) {
            return nullptr;
        }
    }
    return &first;
}

// Whether the point lies over one of the triangles.
bool OverOneOf(const std::vector<const KarmaKit::WorldTriangle*>& near, const dReal point[3])
{
    const std::array<dReal, 3> p = {point[0], point[1], point[2]};
    return std::any_of(near.begin(), near.end(),
                       [&p](const KarmaKit::WorldTriangle* t) { return KarmaKit::Over(*t, p); });
}

void AddContact(const _McdModel& round, const _McdModel& mesh, const dReal point[3],
                const dReal normal[3], dReal depth, dContactGeom& c)
{
    c = dContactGeom{};
    for (int a = 0; a < 3; ++a) {
        c.pos[a] = point[a];
        c.normal[a] = normal[a];
    }
    c.depth = depth;
    c.g1 = round.geom;
    c.g2 = mesh.geom;
    c.side1 = c.side2 = -1;
}

} // namespace

namespace KarmaKit {

int RoundOnFlatMesh(const _McdModel& round, const _McdModel& mesh, dContactGeom* found, int most,
                    const WorldTriangle* stretch)
{
    const McdGeometryType type = round.geometry->type;
    if ((type != McdTypeSphere && type != McdTypeCylinder) || most < 2) {
        return -1;
    }
    dReal box[6];
    dGeomGetAABB(round.geom, box);
    // Near the mesh's rim (or anywhere on a mesh of a few large triangles, all of whose corners
    // lie on its rim) it meets the stretch so while its lowest points stand over it: past the
    // rim it tips over the edge by ODE's tests.
    thread_local std::vector<const KarmaKit::WorldTriangle*> near;
    bool overRim = false;
    const KarmaKit::WorldTriangle* flat =
        stretch != nullptr ? stretch : FlatStretchUnder(mesh, box, &overRim, near);
    if (flat == nullptr) {
        return -1;
    }
    // The stretch's plane out of the side the body meets it from: its front, or its back for a
    // body on a mesh wound the other way (a floor facing down).
    const dReal side = MeshFacing(round, mesh).Of(*flat);
    const dReal n[3] = {side * flat->normal[0], side * flat->normal[1], side * flat->normal[2]};
    const dReal offset = side * flat->offset;
    const dReal* centre = dGeomGetPosition(round.geom);
    const dReal height = Along(n, centre) - offset;
    const dReal radius = round.geometry->dimensions[0];
    if (!(height > 0.0) || !std::isfinite(height)) {
        // Its centre behind the plane on the side it meets: sunk through.
        return -1;
    }
    if (type == McdTypeSphere) {
        if (height > radius) {
            return 0;
        }
        const dReal lowest[3] = {centre[0] - radius * n[0], centre[1] - radius * n[1],
                                 centre[2] - radius * n[2]};
        if (overRim && !OverOneOf(near, lowest)) {
            return -1;
        }
        AddContact(round, mesh, lowest, n, radius - height, found[0]);
        return 1;
    }
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(round.geom);
    const dReal axis[3] = {r[2], r[6], r[10]};
    const dReal tilt = Along(axis, n);
    if (std::fabs(tilt) > Lying) {
        return -1;
    }
    // Straight down across the axis: from the axis to the lowest line of the round.
    dReal down[3] = {tilt * axis[0] - n[0], tilt * axis[1] - n[1], tilt * axis[2] - n[2]};
    const dReal across = std::sqrt(Along(down, down));
    for (dReal& d : down) {
        d /= across;
    }
    const dReal half = round.geometry->dimensions[1] / 2;
    dReal ends[2][3];
    for (int e = 0; e < 2; ++e) {
        for (int a = 0; a < 3; ++a) {
            ends[e][a] = centre[a] + (e == 0 ? half : -half) * axis[a] + radius * down[a];
        }
        if (overRim && !OverOneOf(near, ends[e])) {
            return -1;
        }
    }
    dReal depths[2];
    for (int e = 0; e < 2; ++e) {
        depths[e] = offset - Along(n, ends[e]);
    }
    // Coming on fast with one end touching, the other touches within LandingGap.
    dReal touching = Touching;
    if (round.body != nullptr && round.body->id != nullptr &&
        -Along(n, dBodyGetLinearVel(round.body->id)) > LandingSpeed &&
        std::max(depths[0], depths[1]) > -Touching) {
        touching = LandingGap;
    }
    int count = 0;
    for (int e = 0; e < 2; ++e) {
        if (depths[e] > -touching) {
            AddContact(round, mesh, ends[e], n, std::max(depths[e], dReal(0)), found[count++]);
        }
    }
    return count;
}

int RimOnPlane(const _McdModel& cylinder, const dReal n[3], dReal offset, dContactGeom* found,
               int most)
{
    if (most < 1) {
        return 0;
    }
    const dReal* centre = dGeomGetPosition(cylinder.geom);
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(cylinder.geom);
    const dReal axis[3] = {r[2], r[6], r[10]};
    const dReal tilt = Along(axis, n);
    const dReal radius = cylinder.geometry->dimensions[0];
    const dReal half = cylinder.geometry->dimensions[1] / 2;
    // The middle of the cap towards the plane, and the way down across the axis in it: from the
    // middle to the rim's lowest point.
    const dReal end = tilt > 0.0 ? -half : half;
    dReal down[3] = {tilt * axis[0] - n[0], tilt * axis[1] - n[1], tilt * axis[2] - n[2]};
    dReal across = std::sqrt(Along(down, down));
    if (!(across > 1e-9)) {
        // Square to the plane: any way across the axis.
        const bool alongX = std::fabs(axis[0]) >= 0.6;
        const dReal w[3] = {alongX ? 0.0 : 1.0, alongX ? 1.0 : 0.0, 0.0};
        const dReal wa = Along(w, axis);
        for (int a = 0; a < 3; ++a) {
            down[a] = w[a] - wa * axis[a];
        }
        across = std::sqrt(Along(down, down));
    }
    for (dReal& d : down) {
        d /= across;
    }
    const dReal side[3] = {axis[1] * down[2] - axis[2] * down[1],
                           axis[2] * down[0] - axis[0] * down[2],
                           axis[0] * down[1] - axis[1] * down[0]};
    const auto point = [&](dReal along, dReal aside, dReal p[3]) {
        for (int a = 0; a < 3; ++a) {
            p[a] = centre[a] + end * axis[a] + radius * (along * down[a] + aside * side[a]);
        }
        return offset - Along(n, p);
    };
    dReal lowest[3];
    const dReal depth = point(1, 0, lowest);
    if (!(depth >= 0.0) || !std::isfinite(depth)) {
        return 0;
    }
    AddContact(cylinder, cylinder, lowest, n, depth, found[0]);
    int count = 1;
    // As the cap comes flat the rest of the rim comes down too: the points a quarter turn round
    // either way, and half a turn round, touch once within RimTouching of the plane.
    const dReal round[3][2] = {{0, 1}, {0, -1}, {-1, 0}};
    for (const auto& at : round) {
        dReal p[3];
        const dReal d = point(at[0], at[1], p);
        if (d > -RimTouching && count < most) {
            AddContact(cylinder, cylinder, p, n, std::max(d, dReal(0)), found[count++]);
        }
    }
    for (int i = 0; i < count; ++i) {
        found[i].g2 = nullptr;
    }
    return count;
}

int RimOnBoxFace(const _McdModelPair& pair, dContactGeom* found, int most)
{
    const bool cylinderFirst = pair.model1->geometry->type == McdTypeCylinder;
    const _McdModel& cylinder = cylinderFirst ? *pair.model1 : *pair.model2;
    const _McdModel& box = cylinderFirst ? *pair.model2 : *pair.model1;
    if (cylinder.geometry->type != McdTypeCylinder || box.geometry->type != McdTypeBox ||
        box.body != nullptr || cylinder.body == nullptr) {
        return -1;
    }
    const dReal* centre = dGeomGetPosition(cylinder.geom);
    const dReal* r = dGeomGetRotation(cylinder.geom);
    const dReal axis[3] = {r[2], r[6], r[10]};
    const dReal radius = cylinder.geometry->dimensions[0];
    const dReal half = cylinder.geometry->dimensions[1] / 2;
    const dReal* at = dGeomGetPosition(box.geom);
    const dReal* turn = dGeomGetRotation(box.geom);
    dVector3 sides;
    dGeomBoxGetLengths(box.geom, sides);
    const dReal from[3] = {centre[0] - at[0], centre[1] - at[1], centre[2] - at[2]};
    // The face the cylinder's middle stands out furthest from.
    int face = 0;
    dReal out = -1e30;
    dReal n[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const dReal column[3] = {turn[k], turn[4 + k], turn[8 + k]};
        const dReal along = Along(column, from);
        const dReal beyond = std::fabs(along) - sides[k] / 2;
        if (beyond > out) {
            out = beyond;
            face = k;
            const dReal sign = along < 0.0 ? -1.0 : 1.0;
            for (int a = 0; a < 3; ++a) {
                n[a] = sign * column[a];
            }
        }
    }
    if (!(out > 0.0) || !std::isfinite(out) || !(std::fabs(Along(axis, n)) > Lying)) {
        return -1;
    }
    // Both caps' circles, seen along the face's normal, lie within the face: the cylinder meets
    // no edge or corner of the box.
    for (int k = 0; k < 3; ++k) {
        if (k == face) {
            continue;
        }
        const dReal column[3] = {turn[k], turn[4 + k], turn[8 + k]};
        const dReal ak = Along(axis, column);
        const dReal reach = radius * std::sqrt(std::max(dReal(0), 1 - ak * ak));
        for (const dReal e : {-half, half}) {
            if (std::fabs(Along(column, from) + e * ak) + reach > sides[k] / 2) {
                return -1;
            }
        }
    }
    const int count = RimOnPlane(cylinder, n, Along(n, at) + sides[face] / 2, found, most);
    for (int i = 0; i < count; ++i) {
        found[i].g1 = cylinder.geom;
        found[i].g2 = box.geom;
        if (!cylinderFirst) {
            std::swap(found[i].g1, found[i].g2);
            for (dReal& x : found[i].normal) {
                x = -x;
            }
        }
    }
    return count;
}

int RimOnFlatMesh(const _McdModel& cylinder, const _McdModel& mesh, dContactGeom* found, int most,
                  const WorldTriangle** stretch)
{
    if (stretch != nullptr) {
        *stretch = nullptr;
    }
    if (cylinder.geometry->type != McdTypeCylinder || most < 1) {
        return -1;
    }
    dReal box[6];
    dGeomGetAABB(cylinder.geom, box);
    thread_local std::vector<const KarmaKit::WorldTriangle*> near;
    const KarmaKit::WorldTriangle* flat = FlatStretchUnder(mesh, box, nullptr, near);
    if (flat == nullptr) {
        return -1;
    }
    if (stretch != nullptr) {
        *stretch = flat;
    }
    const dReal side = MeshFacing(cylinder, mesh).Of(*flat);
    const dReal n[3] = {side * flat->normal[0], side * flat->normal[1], side * flat->normal[2]};
    const dReal* centre = dGeomGetPosition(cylinder.geom);
    const dReal height = Along(n, centre) - side * flat->offset;
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(cylinder.geom);
    const dReal axis[3] = {r[2], r[6], r[10]};
    if (!(height > 0.0) || !std::isfinite(height) || !(std::fabs(Along(axis, n)) > Lying)) {
        // Sunk through to its centre, or lying on its round (RoundOnFlatMesh).
        return -1;
    }
    const int count = RimOnPlane(cylinder, n, side * flat->offset, found, most);
    for (int i = 0; i < count; ++i) {
        found[i].g1 = cylinder.geom;
        found[i].g2 = mesh.geom;
        found[i].side1 = found[i].side2 = -1;
    }
    return count;
}

namespace {

// A corner lies along the axis a body spins about (w) from one of its contacts within this
// share of their distance: the far end of the edge it turns on.
constexpr dReal AlongTheTurn = 0.05;

// Whether the corner lies so from one of the `count` contacts in `found`.
bool InLine(const dReal* corner, const dContactGeom* found, int count, const dReal* w)
{
    const dReal spin = std::sqrt(Along(w, w));
    if (!(spin > 0.0) || !std::isfinite(spin)) {
        return false;
    }
    const dReal axis[3] = {w[0] / spin, w[1] / spin, w[2] / spin};
    for (int i = 0; i < count; ++i) {
        const dReal d[3] = {corner[0] - found[i].pos[0], corner[1] - found[i].pos[1],
                            corner[2] - found[i].pos[2]};
        const dReal along = Along(axis, d);
        const dReal across = std::sqrt(std::max<dReal>(Along(d, d) - along * along, 0.0));
        if (across <= AlongTheTurn * std::fabs(along)) {
            return true;
        }
    }
    return false;
}

} // namespace

// A crate tumbling onto a floor mesh landed on one end of an edge, the edge's other end 3 mm above
// the mesh and coming down as fast: met at the one end only, it was twisted about it and the other
// end went 6 cm into the mesh within the step (a hull crate, 10 cm). On a slab both ends meet it.
int EdgeLandingOnFlatMesh(const _McdModel& box, const _McdModel& mesh, dContactGeom* found,
                          int count, int most)
{
    const McdGeometryType type = box.geometry->type;
    if ((type != McdTypeBox && type != McdTypeConvexMesh) || count <= 0 || count >= most ||
        box.body == nullptr || box.body->id == nullptr) {
        return count;
    }
    dReal bounds[6];
    dGeomGetAABB(box.geom, bounds);
    // No corner comes faster than its body's speed and its spin times its farthest bound from
    // its centre: a body none of whose corners can come down at LandingSpeed (most of a settling
    // heap) adds none, told before the mesh is searched under it.
    const dReal* at = dBodyGetPosition(box.body->id);
    dReal far = 0.0;
    for (int a = 0; a < 3; ++a) {
        const dReal most = std::max(std::fabs(bounds[2 * a] - at[a]),
                                    std::fabs(bounds[2 * a + 1] - at[a]));
        far += most * most;
    }
    const dReal* v0 = dBodyGetLinearVel(box.body->id);
    const dReal* w0 = dBodyGetAngularVel(box.body->id);
    if (std::sqrt(Along(v0, v0)) + std::sqrt(Along(w0, w0) * far) < LandingSpeed) {
        return count;
    }
    thread_local std::vector<const KarmaKit::WorldTriangle*> near;
    const KarmaKit::WorldTriangle* flat = FlatStretchUnder(mesh, bounds, nullptr, near);
    if (flat == nullptr) {
        return count;
    }
    const dReal side = MeshFacing(box, mesh).Of(*flat);
    const dReal n[3] = {side * flat->normal[0], side * flat->normal[1], side * flat->normal[2]};
    for (int i = 0; i < count; ++i) {
        if (Along(n, found[i].normal) < OneWay) {
            return count;
        }
    }
    const std::vector<std::array<dReal, 3>>& corners = KarmaKit::HullCorners(box);
    if (corners.empty()) {
        return count;
    }
    dReal lowest = INFINITY;
    dReal highest = -INFINITY;
    for (const auto& c : corners) {
        lowest = std::min(lowest, Along(n, c.data()));
        highest = std::max(highest, Along(n, c.data()));
    }
    const dReal gap = std::min(EdgeGap, (highest - lowest) / 10);
    const dBodyID body = box.body->id;
    const dReal* centre = dBodyGetPosition(body);
    const dReal* v = dBodyGetLinearVel(body);
    const dReal* w = dBodyGetAngularVel(body);
    // How fast its body comes down onto the plane at a point.
    const auto coming = [&](const dReal* p) {
        const dReal r[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        const dReal u[3] = {v[0] + w[1] * r[2] - w[2] * r[1], v[1] + w[2] * r[0] - w[0] * r[2],
                            v[2] + w[0] * r[1] - w[1] * r[0]};
        return -Along(n, u);
    };
    // A hull meets the mesh so only by the far end of the edge it lands on: a corner lying along
    // its spin from one of its contacts, coming down about as fast as they do. A hull log rolling
    // over a floor mesh, hopping a little, brings its next edge down 1.5 to 2 times as fast as the
    // edge it rolls on, and met by it early it rolled a tenth short of its twin on a slab.
    dReal landing = 0.0;
    for (int i = 0; i < count; ++i) {
        landing = std::max(landing, coming(found[i].pos));
    }
    int added = count;
    for (const auto& c : corners) {
        const dReal height = Along(n, c.data()) - side * flat->offset;
        if (!(height > 0.0) || height > gap || added >= most) {
            continue;
        }
        const dReal speed = coming(c.data());
        const bool hullEdge =
            landing >= WithTheContacts * speed && InLine(c.data(), found, count, w);
        if (speed < LandingSpeed || (type == McdTypeConvexMesh && !hullEdge) ||
            !OverOneOf(near, c.data())) {
            continue;
        }
        bool known = false;
        for (int i = 0; i < added && !known; ++i) {
            const dReal d[3] = {c[0] - found[i].pos[0], c[1] - found[i].pos[1],
                                c[2] - found[i].pos[2]};
            const dReal up = Along(n, d);
            known = Along(d, d) - up * up < AtTheCorner * AtTheCorner;
        }
        if (!known) {
            AddContact(box, mesh, c.data(), n, 0.0, found[added++]);
        }
    }
    return added;
}

} // namespace KarmaKit
