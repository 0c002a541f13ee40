// The landing times: how long a body coming down onto a fixed model (a slab, a box, a hull or a
// triangle list) may go on before it is held at its touch, how far it may sink unheld, and the
// safe times of a free pair that touches within the step, landing flat, on a rim or on its round.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

namespace {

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

} // namespace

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

namespace {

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

} // namespace

// How far the landing face of a box, a hull or a cylinder on its cap coming down onto a fixed
// model (at the time `touch`; there: the contact there) lies aslant: the height of its highest
// corner within FlatFace of the contact's plane. -1 when it lands on an edge or a corner, and for
// other shapes. Held only past its lower side, a crate landing a quarter of a degree aslant
// bounced off one edge of a slab and was flipped over; on a floor mesh, whose corners' contacts
// found only that side, the rest of its face sank on through the mesh by as much as it came in
// the step (a hull from 40 m, 31 cm). Over an uneven stretch of a triangle list, and for a log
// lying level on its round there too, see SpreadOverAnUnevenMesh.
dReal FaceSpread(McdModelPairID pair, const dReal gravity[3], dReal touch,
                 const dContactGeom& there, bool* uneven)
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

namespace {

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

} // namespace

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

namespace {

// Below this thickness a body coming unheld onto a fixed box or hull is held as a touching pair
// is: its contact's point may come on slowly while a far corner swings down fast.
constexpr dReal ThinBody = 0.05;

} // namespace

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

namespace {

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

} // namespace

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
                      const dContactGeom* atT)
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

namespace {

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

// How fast the two bodies of a pair come together at their contact (`there`, found at the time
// `touch`) by their speeds now, each turning the contact's point about its centre at its spin. For
// a moving body and a fixed model, how fast the body comes onto the model there.
dReal ClosingSpeed(McdModelPairID pair, const dReal gravity[3], dReal touch,
                   const dContactGeom& there)
{
    dReal closing = 0.0;
    const McdModelID models[2] = {pair->model1, pair->model2};
    for (int k = 0; k < 2; ++k) {
        const MdtBodyID body = models[k]->body;
        if (body == nullptr || !dBodyIsEnabled(body->id)) {
            continue;
        }
        // The contact pushes the first model along its normal: coming against it closes.
        const dReal side = k == 0 ? -1.0 : 1.0;
        dReal from[3];
        PathOffset(models[k], gravity, touch, from);
        const dReal* c = dBodyGetPosition(body->id);
        const dReal* v = dBodyGetLinearVel(body->id);
        const dReal* w = dBodyGetAngularVel(body->id);
        const dReal r[3] = {there.pos[0] - c[0] - from[0], there.pos[1] - c[1] - from[1],
                            there.pos[2] - c[2] - from[2]};
        for (int a = 0; a < 3; ++a) {
            closing += side * there.normal[a] * (v[a] + Cross(w, r, a));
        }
    }
    return closing;
}

// Whether a model's body moves less than LandingDepth in the step by its speed: as still as a
// fixed model for the step.
bool Still(const _McdModel& model, MeReal step)
{
    if (model.body == nullptr || !dBodyIsEnabled(model.body->id)) {
        return true;
    }
    const dReal* v = dBodyGetLinearVel(model.body->id);
    return std::hypot(v[0], v[1], v[2]) * step <= LandingDepth;
}

// The time two moving bodies that first touch at the time `touch` (there: their contact), one
// of them still (see Still), are held to: LandingGoOn past that touch, as a body landing on a
// fixed model is, but no corner of a box or a hull past the contact's plane deeper than a quarter
// of the thinner body; the whole step when they come together so slowly that they would come
// into each other no deeper than a landing goes unheld by its end. Let through, a crate dropped
// onto a crate resting on the floor went into it by as far as it came in its last step (a 2 m
// crate from 40 m, 70 cm), and was pushed out over several frames. How fast they come is taken
// from their speeds, not from what a push adds over the step: a 48 t crate pushed hard against a
// light ball, held each step a little past its touch, was pushed back off it at once and came at
// it again the next step, and the ball under the light one was pressed into the floor.
MeReal MeetingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                   const dContactGeom& there)
{
    const dReal sunk = ClosingSpeed(pair, gravity, touch, there) * (step - touch);
    if (!std::isfinite(sunk)) {
        return static_cast<MeReal>(touch);
    }
    // Only where one of the two is as still as a fixed model for the step: two bodies both on
    // the move (in a heap coming down) go on as before. Held wherever they met, a heap of sixty
    // bodies came down in steps cut short for all the bodies touching them, settled into
    // another shape, and a ball wedged in it went on shaking.
    if (sunk <= LandingDepth || !(Still(*pair->model1, step) || Still(*pair->model2, step))) {
        return step;
    }
    dReal box[6];
    dGeomGetAABB(pair->model1->geom, box);
    dReal most = Thickness(*pair->model1, box, 0.0);
    dGeomGetAABB(pair->model2->geom, box);
    most = std::min(most, Thickness(*pair->model2, box, 0.0)) / 4;
    const dReal on = (step - touch) * std::min(LandingGoOn, most) / sunk;
    return HeldByCorners(pair, gravity, touch, std::min<dReal>(touch + on, step), there, most);
}

} // namespace

// The safe time of a free pair coming together slower than half the thinner model per step
// (`travel` apart over it): the whole step, unless a body lands on a fixed model holding it up
// and would sink into it deeper than UnheldDepth by the step's end, or two moving bodies meet
// and would come into each other deeper than that (see MeetingTime).
MeReal SlowLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal travel,
                       const dReal box1[6], const dReal box2[6])
{
    const bool bothMove = pair->model1->body != nullptr && pair->model2->body != nullptr;
    // Coming that little within the step, it is not held: onto a floor by UnheldDepth, against a
    // side (a wall) by no more than UnheldAgainstASide, which is less on a triangle list. Let on
    // by the floor's depth, a crate, a hull or a barrel slid into a wall of the floor's own mesh
    // at 2 m/s, 3 cm a step at 60 steps a second, went 2.5 to 3 cm into it. Two moving bodies
    // meet as a body lands on a floor (see MeetingTime).
    if (travel <= (bothMove ? UnheldDepth(pair) : UnheldAgainstASide(pair)) ||
        (pair->model1->body == nullptr && pair->model2->body == nullptr)) {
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
    const McdGeometryType t1 = pair->model1->geometry->type;
    const McdGeometryType t2 = pair->model2->geometry->type;
    const auto hullLike = [](McdGeometryType t) {
        return t == McdTypeConvexMesh || t == McdTypeBox;
    };
    if (bothMove && (t1 == McdTypeConvexMesh || t2 == McdTypeConvexMesh) && hullLike(t1) &&
        hullLike(t2)) {
        // Two hulls (or a hull and a box) meet by the kit's hull test, as the step's contacts
        // find them: ODE's own answered two crates barely touching face on face with a contact
        // straight across them, along which they came no deeper, and they were let through.
        const AlongPaths moved(pair, gravity, touch);
        dContactGeom hull;
        bool apart = false;
        if (KarmaKit::HullContacts(*pair->model1, *pair->model2, &hull, 1, apart) > 0) {
            there = hull;
        }
    }
    if (bothMove) {
        // A contact without a direction (a cylinder and a box found within each other's planes,
        // edge across edge) tells nothing of how they meet: they go on, as a body and a fixed
        // model so found do. Held at such a touch, crates meeting barrels in a heap of sixty
        // bodies were held there step after step and hung still in mid-fall. So do two that
        // touch now, within the first millimetres of their paths: a body rocking on another
        // lifts an edge a hair off it and brings it back at once, and is no landing.
        return (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) && Travel(pair, gravity, touch) > Near
                   ? MeetingTime(pair, gravity, step, touch, there)
                   : step;
    }
    if (std::isfinite(there.depth) && (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) &&
        !HoldsUp(pair, there, gravity)) {
        // Coming against a fixed model's side (a wall, a ceiling) it is held as a landing is,
        // even a hair short of it: there the step's contacts find nothing, and a crate thrown at
        // a wall at 5 to 20 m/s went up to a third of its size into it and was pushed back out.
        return LandingTime(pair, gravity, step, touch, there);
    }
    if (travel <= UnheldDepth(pair)) {
        return step;
    }
    if (Travel(pair, gravity, touch) <= Near) {
        // Within Near of its touch it touches with it, and its corners settle with its contact.
        // But one apart now, coming down there faster than gravity's pull over the step brings
        // it, has no contact in the step to stop it: a crate whose step ended half a millimetre
        // above the floor, coming down at 2.5 to 4 m/s, was let on through the whole of the next
        // and went up to 14 cm in. It is held as a landing is, past its touch. (A domino tipping
        // on its edge lifts that edge a hair and brings it back no faster: held so, a row of
        // them on a slab fell otherwise, and the last was thrown.)
        const MeReal arriving = ArrivingSafeTime(pair, {there}, step);
        if (ClosingSpeed(pair, gravity, 0.0, there) <= std::sqrt(Along(gravity, gravity)) * step ||
            TouchAt(pair, gravity, 0.0, box1, box2)) {
            return arriving;
        }
        return std::min(arriving, LandingOrStep(pair, gravity, step, touch, there));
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

} // namespace KarmaKit::SafeTimeParts
