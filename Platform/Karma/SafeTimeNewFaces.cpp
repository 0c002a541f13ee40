// The safe time of a body touching a triangle list already, for the faces of the mesh it does not
// touch yet: its contacts hold it only along their own normals, so its path is searched for new
// faces as a free body's is.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

namespace {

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

} // namespace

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
        const bool newFace = NearFaceFacesANewWay(
            *pair->model2, low, high, dGeomGetPosition(pair->model1->geom), known);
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

} // namespace KarmaKit::SafeTimeParts
