#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxContactsPerPair = 8;
// How many contacts ODE is asked for between a box and a mesh before they are thinned.
constexpr int MeshContactsAsked = 64;

// The ODE surface of a contact from the kit parameters of its material pair. Each mode bit is
// taken as a number from its test: as branches, the compiler kept every mix of bits apart and
// set up dozens of them for each pair.
dSurfaceParameters SurfaceOf(const MdtContactParams& p)
{
    dSurfaceParameters s{};
    const auto bit = [](bool on, int flag) { return flag * static_cast<int>(on); };
    int mode = 0;
    if (p.type == MdtContactTypeFrictionZero) {
        s.mu = 0.0;
    } else {
        const bool primaryBox = p.primaryModel == MdtFrictionModelBox;
        mode |= bit(!primaryBox, dContactApprox1_1);
        s.mu = primaryBox ? p.primaryFriction : p.primaryCoefficient;
        const bool second = p.type != MdtContactTypeFriction1D;
        const bool secondaryBox = p.secondaryModel == MdtFrictionModelBox;
        mode |= bit(second, dContactMu2) | bit(second && !secondaryBox, dContactApprox1_2);
        if (second) {
            s.mu2 = secondaryBox ? p.secondaryFriction : p.secondaryCoefficient;
        }
        const bool slip1 = p.primarySlip > 0.0f;
        const bool slip2 = p.secondarySlip > 0.0f;
        mode |= bit(slip1, dContactSlip1) | bit(slip2, dContactSlip2);
        s.slip1 = slip1 ? p.primarySlip : 0.0f;
        s.slip2 = slip2 ? p.secondarySlip : 0.0f;
        // Slide: the surface moves along the friction direction at that speed (a conveyor).
        const bool motion1 = p.primarySlide != 0.0f && std::isfinite(p.primarySlide);
        const bool motion2 =
            second && p.secondarySlide != 0.0f && std::isfinite(p.secondarySlide);
        mode |= bit(motion1, dContactMotion1) | bit(motion2, dContactMotion2);
        s.motion1 = motion1 ? p.primarySlide : 0.0f;
        s.motion2 = motion2 ? p.secondarySlide : 0.0f;
    }
    if (s.mu < 0.0 || !(s.mu == s.mu)) {
        s.mu = 0.0;
    }
    if (s.mu2 < 0.0 || !(s.mu2 == s.mu2)) {
        s.mu2 = 0.0;
    }
    const bool bounce = p.restitution > 0.0f;
    mode |= bit(bounce, dContactBounce);
    if (bounce) {
        s.bounce = std::min(p.restitution, 1.0f);
        s.bounce_vel = p.restitutionThreshold > 0.0f && std::isfinite(p.restitutionThreshold)
                           ? p.restitutionThreshold
                           : 0.0f;
    }
    s.mode = mode;
    return s;
}

// Whether a cylinder stands on a cap: every contact pushes along its axis (within about 8
// degrees). ODE's cylinder-on-mesh test gives it a few shifting points there, on which it hops
// and drifts, where its outline as a hull stands still. On its round it stays with ODE.
bool OnACap(const _McdModel& cylinder, const dContactGeom* contacts, int count)
{
    const dReal* r = dGeomGetRotation(cylinder.geom);
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal axis[3] = {r[2], r[6], r[10]};
    for (int i = 0; i < count; ++i) {
        const dReal* n = contacts[i].normal;
        if (std::fabs(axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]) < 0.99) {
            return false;
        }
    }
    return true;
}

// Keeps one contact of those that touch at the same point pushing the same way, the deepest.
// ODE answers a ball on a mesh with one contact for each triangle it touches: on an edge or a
// corner of the mesh several at the one point. The solver can then lay the ball's whole weight
// on any one of them, and the rolling resistance, which rides on the first, loses its hold: a
// ball rolling along a row of cells rolled for ever.
int OnePerPoint(dContactGeom* found, int count)
{
    constexpr dReal SamePoint = 1e-3;
    constexpr dReal SameNormal = 0.9998; // about one degree
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const dContactGeom& c = found[i];
        bool merged = false;
        for (int k = 0; k < kept && !merged; ++k) {
            dContactGeom& other = found[k];
            const dReal apart = std::hypot(c.pos[0] - other.pos[0], c.pos[1] - other.pos[1],
                                           c.pos[2] - other.pos[2]);
            const dReal along = c.normal[0] * other.normal[0] + c.normal[1] * other.normal[1] +
                                c.normal[2] * other.normal[2];
            if (apart < SamePoint && along > SameNormal) {
                merged = true;
                if (c.depth > other.depth) {
                    other = c;
                }
            }
        }
        if (!merged) {
            found[kept++] = c;
        }
    }
    return kept;
}

// A ball sunk into a triangle list deeper than this share of its radius meets it by the faces
// under its centre.
constexpr dReal SunkShare = 0.2;

} // namespace

namespace KarmaKit {

bool OnItsRound(const _McdModel& cylinder, const std::vector<dContactGeom>& contacts, dReal within)
{
    const dReal* r = dGeomGetRotation(cylinder.geom);
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal axis[3] = {r[2], r[6], r[10]};
    for (const dContactGeom& c : contacts) {
        const dReal* n = c.normal;
        if (std::fabs(axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]) > within) {
            return false;
        }
    }
    return !contacts.empty();
}

int BallMeshContacts(const _McdModel& ball, const _McdModel& mesh, int most, dContactGeom* found)
{
    int count = MeshCollide(ball, mesh, most, found);
    // Sunk deep among small triangles (set into the mesh), ODE answers the first triangles it
    // finds, as shallow as a ball resting on them, and the ball rolled off their edges and
    // through the mesh; with its centre behind a triangle it answers none. Sunk deeper than a
    // share of its radius along the faces under its centre, it is pushed out along those.
    const dReal radius = ball.geometry->dimensions[0];
    const dReal* centre = dGeomGetPosition(ball.geom);
    // ODE's contacts of a sunk ball lie at the rim of the circle it cuts from the mesh, pushing
    // along the faces: its centre lies nearer their planes than a ball resting on them.
    const bool low = std::any_of(found, found + count, [&](const dContactGeom& c) {
        const dReal above = c.normal[0] * (centre[0] - c.pos[0]) +
                            c.normal[1] * (centre[1] - c.pos[1]) +
                            c.normal[2] * (centre[2] - c.pos[2]);
        return above < (1 - SunkShare) * radius;
    });
    if (count == 0 || low) {
        std::vector<dContactGeom> faces(static_cast<std::size_t>(std::max(most, 0)));
        const int under = SunkBallContacts(ball, mesh, most, faces.data());
        const bool deep = std::any_of(faces.begin(), faces.begin() + under,
                                      [radius](const dContactGeom& c) {
                                          return c.depth > SunkShare * radius;
                                      });
        if (deep) {
            std::copy(faces.begin(), faces.begin() + under, found);
            count = under;
        }
    }
    return count > 1 ? OnePerPoint(found, count) : count;
}

} // namespace KarmaKit

namespace {

// A cylinder landing on its rim sunk deeper than this into a triangle list meets it by the
// corners of its outline: ODE's cylinder test then answers contacts pushing it sideways, and a
// barrel landing fast on its rim on a mesh of small cells turned over on them and sank through.
constexpr dReal DeepOnItsRim = 0.01;

// How far apart a body and a triangle list count as touching. A body resting on a floor mesh
// sits there at no depth, where ODE's mesh tests find its points only now and then: a box then
// stands on a few of its corners, and a box sliding or bouncing flat trips. A box, and a cylinder
// on its cap, meet a triangle list by their corners with this margin, so they stand on all of
// them, and come to rest this much shallower.
constexpr dReal MeshMargin = 0.001;

// ODE's contacts of a box with a triangle list, the box taken as MeshMargin larger all round: it
// is grown for the test and given its size back after it.
int InflatedBoxCollide(const _McdModel& box, const _McdModel& mesh, int most, dContactGeom* found)
{
    const dGeomID g = box.geom;
    dVector3 sides;
    dGeomBoxGetLengths(g, sides);
    dGeomBoxSetLengths(g, sides[0] + 2 * MeshMargin, sides[1] + 2 * MeshMargin,
                       sides[2] + 2 * MeshMargin);
    const int count = dCollide(g, mesh.geom, most, found, sizeof(dContactGeom));
    dGeomBoxSetLengths(g, sides[0], sides[1], sides[2]);
    return count;
}

// Whether a box lies square to a direction: one of its axes within about a degree of it.
bool SquareTo(const _McdModel& box, const dReal n[3])
{
    const dReal* r = dGeomGetRotation(box.geom);
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(r[a] * n[0] + r[4 + a] * n[1] + r[8 + a] * n[2]) > 0.9998) {
            return true;
        }
    }
    return false;
}

// The contacts of two boxes: ODE's (`count` of them in `found`), or the two as hulls, by their
// corners.
// - ODE's box test misses two boxes resting face on face far from the larger one's centre at
//   some turns (a crate on a 40 m ramp of 15 degrees, 8 m from its middle, fell straight
//   through it): where it finds nothing, the two meet as hulls.
// - A box lying square on a fixed box meets it as a hull where its corners touch it through
//   another face than ODE's: ODE answers a plank sliding flat over the seam of two slabs with
//   the next slab's side, a wall that stopped it dead.
int BoxAndBox(const _McdModelPair& pair, dContactGeom* found, int count)
{
    const bool onFixed = (pair.model1->body == nullptr) != (pair.model2->body == nullptr);
    if (count > 0 && !onFixed) {
        return count;
    }
    const _McdModel& moving = pair.model1->body != nullptr ? *pair.model1 : *pair.model2;
    if (count > 0 && !SquareTo(moving, found[0].normal)) {
        return count;
    }
    dContactGeom corners[MaxContactsPerPair];
    bool apart = false;
    const int hulls = KarmaKit::HullContacts(*pair.model1, *pair.model2, corners,
                                             MaxContactsPerPair, apart);
    if (count > 0) {
        if (hulls == 0 || !SquareTo(moving, corners[0].normal)) {
            return count;
        }
        const dReal* a = corners[0].normal;
        const dReal* b = found[0].normal;
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.9998) {
            return count;
        }
    }
    std::copy(corners, corners + hulls, found);
    return hulls;
}

// How fast a face of a box or a hull must come down onto a fixed box or hull for its corners
// just above it to meet it too (m/s), and how far above at most (m; a tenth of the body's
// thickness for small ones).
constexpr dReal LandingSpeed = 0.5;
constexpr dReal LandingGap = 0.01;

// The contacts of a box, a hull or a cylinder on its cap landing on a fixed box or hull (`count`
// of them in `found`, all pushing one way), with those of its outline's corners that come down
// within LandingGap of the fixed one's face added, each touching it: a crate landing a fraction of a degree aslant met the slab
// by its lower edge only, bounced off it and was flipped over. A body coming down slower than
// LandingSpeed (resting, or tipping over onto its face) meets it as its contacts have it; so does
// one whose corners come down by its turning alone: a hull log rolling over the sides of its
// outline met each side by its far corners too, hopped and rolled short.
int FaceLanding(const _McdModelPair& pair, dContactGeom* found, int count)
{
    const bool firstMoves = pair.model1->body != nullptr;
    if (count <= 0 || count >= MaxContactsPerPair ||
        firstMoves == (pair.model2->body != nullptr)) {
        return count;
    }
    const _McdModel& moving = firstMoves ? *pair.model1 : *pair.model2;
    const _McdModel& fixed = firstMoves ? *pair.model2 : *pair.model1;
    const McdGeometryType under = fixed.geometry->type;
    if ((under != McdTypeConvexMesh && under != McdTypeBox) || moving.body->id == nullptr) {
        return count;
    }
    const dReal* n = found[0].normal;
    for (int i = 1; i < count; ++i) {
        const dReal* m = found[i].normal;
        if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0.9998) {
            return count;
        }
    }
    // Up, out of the fixed model, towards the moving one.
    const dReal side = firstMoves ? 1.0 : -1.0;
    const dReal up[3] = {side * n[0], side * n[1], side * n[2]};
    if (!KarmaKit::LandsByAFace(moving, up)) {
        return count;
    }
    const auto along = [&up](const dReal* p) { return up[0] * p[0] + up[1] * p[1] + up[2] * p[2]; };
    const std::vector<std::array<dReal, 3>>& corners = KarmaKit::HullCorners(moving);
    if (corners.empty()) {
        return count;
    }
    dReal lowest = 1e30;
    dReal highest = -1e30;
    for (const auto& c : corners) {
        lowest = std::min(lowest, along(c.data()));
        highest = std::max(highest, along(c.data()));
    }
    const dReal gap = std::min(LandingGap, (highest - lowest) / 10);
    dReal deepest = 0.0;
    for (int i = 0; i < count; ++i) {
        deepest = std::max(deepest, found[i].depth);
    }
    const dBodyID body = moving.body->id;
    if (-along(dBodyGetLinearVel(body)) < LandingSpeed) {
        return count;
    }
    dReal box[6];
    dGeomGetAABB(fixed.geom, box);
    std::vector<dContactGeom> landing(found, found + count);
    for (const auto& c : corners) {
        // Its height above the face: the lowest corner lies `deepest` into it.
        const dReal above = along(c.data()) - lowest - deepest;
        if (above < 0.0 || above > gap) {
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < landing.size() && !known; ++i) {
            const dReal d[3] = {c[0] - landing[i].pos[0], c[1] - landing[i].pos[1],
                                c[2] - landing[i].pos[2]};
            const dReal across = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along(d) * along(d);
            known = across < 0.01 * 0.01;
        }
        bool over = true;
        for (int a = 0; a < 3; ++a) {
            over = over && c[a] >= box[2 * a] - gap - 0.001 && c[a] <= box[2 * a + 1] + gap + 0.001;
        }
        if (known || !over) {
            continue;
        }
        dContactGeom added = found[0];
        added.pos[0] = c[0];
        added.pos[1] = c[1];
        added.pos[2] = c[2];
        added.depth = 0.0;
        landing.push_back(added);
    }
    if (static_cast<int>(landing.size()) <= MaxContactsPerPair) {
        std::copy(landing.begin(), landing.end(), found);
        return static_cast<int>(landing.size());
    }
    // More than the pair may have: those that span the face, not the first corners round it. A
    // barrel landing with its cap a fraction of a degree aslant and just touching meets the slab
    // by a few points of its lower side; filled up with its outline's corners in their order, its
    // contacts all lay on one side of its middle, and it bounced off them turned over.
    return KarmaKit::ChooseContacts(std::move(landing), found, MaxContactsPerPair);
}

// The contacts of a pair's models now: a hull and a hull or a box by their corners (ODE's mesh
// test as the fallback when no corner is inside, edge across edge), a hull and a triangle list
// by their corners, anything else by ODE (a cylinder and a box as hulls where ODE finds none).
int Collide(const _McdModelPair& pair, dContactGeom* found)
{
    const McdGeometryType t1 = pair.model1->geometry->type;
    const McdGeometryType t2 = pair.model2->geometry->type;
    const auto hullLike = [](McdGeometryType t) {
        return t == McdTypeConvexMesh || t == McdTypeBox;
    };
    if ((t1 == McdTypeConvexMesh || t2 == McdTypeConvexMesh) && hullLike(t1) && hullLike(t2)) {
        bool apart = false;
        const int count = KarmaKit::HullContacts(*pair.model1, *pair.model2, found,
                                                 MaxContactsPerPair, apart);
        if (count > 0 || apart) {
            return count;
        }
    }
    if (t1 == McdTypeConvexMesh && t2 == McdTypeTriangleList) {
        // A triangle list is always the second model of its pair.
        // A hull is met by its own corners as they are: with the margin, a tower of hulls
        // standing on a mesh leaned further each minute. Landing fast on one end of an edge over
        // a flat stretch, it meets the mesh by the other end too, as a box does.
        const int corners =
            KarmaKit::HullMeshContacts(*pair.model1, *pair.model2, found, MaxContactsPerPair);
        return KarmaKit::EdgeLandingOnFlatMesh(*pair.model1, *pair.model2, found, corners,
                                               MaxContactsPerPair);
    }
    if (t1 == McdTypeBox && t2 == McdTypeTriangleList) {
        // A box on a mesh by its corners, as a hull: ODE's mesh test answers a few points of
        // each triangle under it, which ones changing from step to step, and reports the
        // triangles' inner edges as walls across the box's path (a small box sliding over a
        // fine mesh tripped on them). ODE's test, the box a margin larger, remains for a box
        // meeting the mesh edge across edge, with no corner inside the other.
        const int corners = KarmaKit::HullMeshContacts(*pair.model1, *pair.model2, found,
                                                       MaxContactsPerPair, MeshMargin);
        if (corners > 0) {
            // Landing fast on one end of an edge over a flat stretch, it meets the mesh by the
            // other end too, as it meets a slab.
            return KarmaKit::EdgeLandingOnFlatMesh(*pair.model1, *pair.model2, found, corners,
                                                   MaxContactsPerPair);
        }
        dContactGeom all[MeshContactsAsked];
        const int many = InflatedBoxCollide(*pair.model1, *pair.model2, MeshContactsAsked, all);
        return KarmaKit::ChooseContacts(std::vector<dContactGeom>(all, all + many), found,
                                        MaxContactsPerPair);
    }
    if (t1 == McdTypeCylinder && t2 == McdTypeTriangleList) {
        // Standing on its rim or its cap over a flat stretch of the mesh, as on a slab's face,
        // by the same contacts: ODE's mesh test answers a rim pivoting over a triangle's edge
        // with contacts tilted off the floor's plane, pushing it sideways, and a barrel swinging
        // up on its rim there turned slower than on a slab and was held for its cap's far side
        // coming down onto the tilted plane. Met by its outline's corners as its cap came flat,
        // a barrel rocking on its cap there was held up on its near side alone, and its far
        // side went 2.5 cm into the mesh where its twin on a slab went 6 mm.
        const KarmaKit::WorldTriangle* stretch = nullptr;
        const int rim = KarmaKit::RimOnFlatMesh(*pair.model1, *pair.model2, found,
                                                MaxContactsPerPair, &stretch);
        if (rim >= 0) {
            return rim;
        }
        // Standing on a cap, by its outline as a hull: ODE's cylinder test gives it a few
        // shifting points there, or none at no depth, and from them it hops, drifts, and lands
        // from a bounce turned over. On its round it stays with ODE, and on its rim unless sunk
        // deep.
        // Lying on its round over a smooth stretch of the mesh (most barrels in a heap) it
        // stands on no cap there: its outline's contacts are found only where asked for below.
        int corners = -1;
        if (KarmaKit::MayStandOnACap(*pair.model1, *pair.model2, MeshMargin)) {
            corners = KarmaKit::HullMeshContacts(*pair.model1, *pair.model2, found,
                                                 MaxContactsPerPair, MeshMargin);
        }
        if (corners > 0 && OnACap(*pair.model1, found, corners)) {
            return corners;
        }
        // Lying on its round over a flat stretch of the mesh, as on a slab: ODE's test answers
        // points on the triangles' edges too, pushing it aslant, and a log rolling over small
        // cells hopped and slowed on them; a bouncing log landing on some of them was turned
        // end over end. (The stretch RimOnFlatMesh found, if any, is the one under it.)
        const int flat = KarmaKit::RoundOnFlatMesh(*pair.model1, *pair.model2, found,
                                                   MaxContactsPerPair, stretch);
        if (flat >= 0) {
            return flat;
        }
        // Lying on its round over a fine mesh it touches many triangles, and ODE answers the
        // first contacts it finds, all at one end: the log turned about them, wandered off and
        // sank through. Of all its contacts, those that span its length are kept.
        dContactGeom all[MeshContactsAsked];
        const int many = KarmaKit::MeshCollide(*pair.model1, *pair.model2, MeshContactsAsked, all);
        const std::vector<dContactGeom> contacts(all, all + many);
        const bool round = KarmaKit::OnItsRound(*pair.model1, contacts, 0.3);
        if (many > MaxContactsPerPair && round) {
            return KarmaKit::ChooseContacts(contacts, found, MaxContactsPerPair);
        }
        if (!round && corners < 0) {
            corners = KarmaKit::HullMeshContacts(*pair.model1, *pair.model2, found,
                                                 MaxContactsPerPair, MeshMargin);
        }
        if (!round && corners > 0 && found[0].depth > DeepOnItsRim) {
            return corners;
        }
        const int kept = std::min(many, MaxContactsPerPair);
        std::copy(all, all + kept, found);
        return kept;
    }
    if ((t1 == McdTypeConvexMesh && t2 == McdTypeSphere) ||
        (t1 == McdTypeSphere && t2 == McdTypeConvexMesh)) {
        // A ball and a hull touch at one point, where the ball meets the hull's nearest point.
        const bool hullFirst = t1 == McdTypeConvexMesh;
        const int touching = KarmaKit::BallHullContact(hullFirst ? *pair.model1 : *pair.model2,
                                                       hullFirst ? *pair.model2 : *pair.model1,
                                                       found[0]);
        if (touching > 0 && hullFirst) {
            for (dReal& n : found[0].normal) {
                n = -n;
            }
            std::swap(found[0].g1, found[0].g2);
        }
        return touching;
    }
    if (t1 == McdTypeSphere && t2 == McdTypeTriangleList) {
        // Over a flat stretch of the mesh, as on a slab.
        const int flat = KarmaKit::RoundOnFlatMesh(*pair.model1, *pair.model2, found,
                                                   MaxContactsPerPair);
        if (flat >= 0) {
            return flat;
        }
        return KarmaKit::BallMeshContacts(*pair.model1, *pair.model2, MaxContactsPerPair, found);
    }
    if (KarmaKit::CylinderAndBox(pair)) {
        // Standing on its rim on a fixed box's face, at the rim's true lowest point.
        const int rim = KarmaKit::RimOnBoxFace(pair, found, MaxContactsPerPair);
        if (rim >= 0) {
            return rim;
        }
    }
    const int count = dCollide(pair.model1->geom, pair.model2->geom, MaxContactsPerPair, found,
                               sizeof(dContactGeom));
    if (count == 0 && KarmaKit::CylinderAndBox(pair)) {
        // ODE's collider finds nothing once the box is sunk past its middle into the cylinder
        // (a thin wall hit hard); only then do the two meet as hulls.
        bool apart = false;
        const int hulls = KarmaKit::HullContacts(*pair.model1, *pair.model2, found,
                                                 MaxContactsPerPair, apart);
        const MeReal* box = (t1 == McdTypeBox ? pair.model1 : pair.model2)->geometry->dimensions;
        const dReal thinnest = std::min({box[0], box[1], box[2]});
        return hulls > 0 && found[0].depth >= thinnest / 4 ? hulls : 0;
    }
    if (t1 == McdTypeBox && t2 == McdTypeBox) {
        return BoxAndBox(pair, found, count);
    }
    return count;
}

// How far the push of a resting ball's contact lies ahead of its lowest point, as a share of its
// radius: its rolling resistance. Without it a ball
// set rolling on level ground rolls for ever; with it a ball still rolls down any slope steeper
// than about 1.7 degrees (tan = 0.03).
constexpr dReal RollingShare = 0.03;

// The radius of a ball, or of a cylinder lying on its round, else 0. A cylinder landing on the
// rim of a cap gets none: resisting its turn there let a light cylinder slip through a fine
// floor mesh.
dReal RoundRadius(const _McdModel& model, const std::vector<dContactGeom>& contacts)
{
    const McdGeometryType t = model.geometry->type;
    if (t == McdTypeSphere || (t == McdTypeCylinder && KarmaKit::OnItsRound(model, contacts))) {
        return model.geometry->dimensions[0];
    }
    return 0.0;
}

// A contact with friction touching a ball or a lying cylinder resists its rolling and spinning
// by the normal force times the rolling share of the smaller radius. Without it a barrel lying
// in a pile rolls on for ever at a few millimetres a second.
void ResistRolling(const _McdModelPair& pair, const std::vector<dContactGeom>& contacts,
                   dSurfaceParameters& surface)
{
    const dReal r1 = RoundRadius(*pair.model1, contacts);
    const dReal r2 = RoundRadius(*pair.model2, contacts);
    const dReal radius = r1 > 0.0 && r2 > 0.0 ? std::min(r1, r2) : std::max(r1, r2);
    if (!(radius > 0.0) || !(surface.mu > 0.0 || ((surface.mode & dContactMu2) != 0 &&
                                                   surface.mu2 > 0.0))) {
        return;
    }
    surface.mode |= dContactRolling | dContactApprox1_N;
    surface.rho = surface.rho2 = surface.rhoN = RollingShare * radius;
}

// Rolling resistance with friction of the box model holds a body's roll by a fixed torque per
// contact, along the two directions across the contact's normal: the rows of contacts pushing
// the same way are alike, and one row holding as much as all of them together does their work.
// The first contact of each way answers how many contacts push that way, the others 0 (their
// rows left out); empty when the rows follow each contact's push or the pair resists no rolling.
std::vector<int> RollingShares(const dSurfaceParameters& surface,
                               const std::vector<dContactGeom>& contacts)
{
    constexpr int PerContact = dContactApprox1_1 | dContactApprox1_2;
    if ((surface.mode & dContactRolling) == 0 || (surface.mode & dContactMu2) == 0 ||
        (surface.mode & PerContact) != 0 || contacts.size() < 2) {
        return {};
    }
    constexpr dReal SameWay = 0.9999;
    std::vector<int> shares(contacts.size(), -1);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (shares[i] >= 0) {
            continue;
        }
        shares[i] = 0;
        int count = 0;
        const dReal* n = contacts[i].normal;
        for (std::size_t j = i; j < contacts.size(); ++j) {
            const dReal* m = contacts[j].normal;
            if ((shares[j] < 0 || j == i) && n[0] * m[0] + n[1] * m[1] + n[2] * m[2] > SameWay) {
                shares[j] = 0;
                ++count;
            }
        }
        shares[i] = count;
    }
    return shares;
}

// The ODE body that contacts move: none for a fixed model, a body its owner disabled or one its
// owner carries.
dBodyID Moving(MdtBodyID body)
{
    return body != nullptr && !body->disabledByOwner && !KarmaKit::Carried(*body) ? body->id
                                                                                   : nullptr;
}

// The ODE body a contact is joined to: a moving body, or one its owner carries, which the step
// takes as a kinematic body moving as it is carried, so that the contact pushes the other out of
// its way at that pace (Dynamics.cpp).
dBodyID Joined(MdtBodyID body)
{
    return body != nullptr && KarmaKit::Carried(*body) ? body->id : Moving(body);
}

// The stiffness of a contact: the softness its material pair gives for a 1 kg body, or the
// kit's own, for the heaviest body of the group its bodies belong to (Stiffness.cpp).
void StiffFor(MdtBodyID b1, MdtBodyID b2, dReal softness, dSurfaceParameters& surface)
{
    dReal mass = 0.0;
    for (const MdtBodyID body : {b1, b2}) {
        if (body != nullptr) {
            mass = std::max(mass, body->groupMass);
        }
    }
    surface.mode |= dContactSoftCFM;
    surface.soft_cfm = KarmaKit::SoftnessFor(mass, softness);
}

// Keeps the contacts ODE can work with: ODE's colliders answer a normal or a depth that is not
// a number for a sphere centred on a cylinder's centre or on a mesh's corner, which would abort
// the step. A contact without depth or place is dropped; one without direction pushes the first
// model away from the second's centre, or upwards when the centres meet.
int Sound(const _McdModelPair& pair, dContactGeom* found, int count)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        dContactGeom c = found[i];
        if (!std::isfinite(c.depth) || !KarmaKit::Within(KarmaKit::WorldLimit,
                                                         {c.pos[0], c.pos[1], c.pos[2]})) {
            continue;
        }
        dReal length = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] +
                                 c.normal[2] * c.normal[2]);
        if (!(length > 1e-9) || !std::isfinite(length)) {
            const dReal* a = dGeomGetPosition(pair.model1->geom);
            const dReal* b = dGeomGetPosition(pair.model2->geom);
            const dReal away[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            length = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
            const bool apart = length > 1e-9 && std::isfinite(length);
            for (int k = 0; k < 3; ++k) {
                c.normal[k] = apart ? away[k] : (k == 1 ? 1.0 : 0.0);
            }
            length = apart ? length : 1.0;
        }
        for (int k = 0; k < 3; ++k) {
            c.normal[k] /= length;
        }
        found[kept++] = c;
    }
    return kept;
}

// Contacts pushing one way (within about 2.5 degrees) hold a body up through the outline of
// their points; more than this many add rows to the solver and nothing to the outline.
constexpr int MostPerWay = 4;
constexpr dReal SameWay = 0.999;

// Keeps of each set of contacts pushing one way the deepest and then, each in turn, the one
// farthest from those kept, up to MostPerWay; the contacts kept stay in their order. A cylinder
// standing on its cap meets a floor mesh with eight points round its rim, a crate standing over
// a corner of the mesh with its four corners and the mesh's corners under it: four of them
// span the outline, and the solver then solves about a fifth fewer rows in a pile.
int Thin(dContactGeom* found, int count)
{
    if (count <= MostPerWay) {
        return count;
    }
    const auto along = [](const dReal* a, const dReal* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    std::vector<bool> keep(count, false);
    std::vector<bool> sorted(count, false);
    for (int i = 0; i < count; ++i) {
        if (sorted[i]) {
            continue;
        }
        std::vector<int> way;
        std::vector<dContactGeom> contacts;
        for (int j = i; j < count; ++j) {
            if (!sorted[j] && along(found[i].normal, found[j].normal) > SameWay) {
                sorted[j] = true;
                way.push_back(j);
                contacts.push_back(found[j]);
            }
        }
        for (const std::size_t k : KarmaKit::SpreadOut(contacts, MostPerWay)) {
            keep[way[k]] = true;
        }
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (keep[i]) {
            found[kept++] = found[i];
        }
    }
    return kept;
}

// A contact whose push is this close to upright (within about 60 degrees) holds a body up.
constexpr dReal HoldingUp = 0.5;

void Holds(MdtBody& below, MdtBody& above)
{
    if (std::find(below.holdsUp.begin(), below.holdsUp.end(), &above) == below.holdsUp.end()) {
        below.holdsUp.push_back(&above);
    }
}

// Notes on each of two moving bodies the mass of the other when its contacts hold the other up:
// a body under a heavy one carries its weight (Islands.cpp solves it heavier for the step). A
// body leaning on or lying on a heavy one carries nothing. A moving body that a fixed model (or a
// body its owner holds) holds up is noted as standing on it.
void NoteWhoHoldsWhom(MdtBodyID b1, MdtBodyID b2, dBodyID first, dBodyID second,
                      const std::vector<dContactGeom>& contacts, const dVector3 up)
{
    const auto massOf = [](dBodyID id) {
        dMass m;
        dBodyGetMass(id, &m);
        return m.mass;
    };
    for (const dContactGeom& c : contacts) {
        // The normal pushes the first body along it and the second against it.
        const dReal rise = c.normal[0] * up[0] + c.normal[1] * up[1] + c.normal[2] * up[2];
        if (rise > HoldingUp && first != nullptr) {
            if (second == nullptr) {
                b1->onFixed = true;
            } else {
                b2->carries = std::max(b2->carries, massOf(first));
                Holds(*b2, *b1);
            }
        } else if (rise < -HoldingUp && second != nullptr) {
            if (first == nullptr) {
                b2->onFixed = true;
            } else {
                b1->carries = std::max(b1->carries, massOf(second));
                Holds(*b1, *b2);
            }
        }
    }
}

// Whether the friction of a pair's contacts holds their slip by a fixed force whatever their
// load (the box model, in either direction).
bool FrictionByForce(MstBridgeID bridge, const _McdModelPair& pair)
{
    const MdtContactParamsID params =
        MstBridgeGetContactParams(bridge, pair.model1->material, pair.model2->material);
    const MdtContactParams defaults;
    const MdtContactParams& p = params != nullptr ? *params : defaults;
    return p.type != MdtContactTypeFrictionZero &&
           (p.primaryModel == MdtFrictionModelBox ||
            (p.type != MdtContactTypeFriction1D && p.secondaryModel == MdtFrictionModelBox));
}

} // namespace

void MstHandleCollisions(McdModelPairContainer* pairs, McdSpaceID space, MdtWorldID world,
                         MstBridgeID bridge)
{
    KarmaKit::NoteGroupMasses(*space, *world);
    dVector3 up;
    KarmaKit::Upwards(*world, up);
    for (int i = 0; i < pairs->count; ++i) {
        McdModelPairID pair = pairs->pairs[i];
        pair->responseData = nullptr;
        if (!KarmaKit::PairAlive(*pair)) {
            // A model or body of the pair was destroyed earlier in this step.
            continue;
        }
        MdtBodyID b1 = pair->model1->body;
        MdtBodyID b2 = pair->model2->body;
        if (b1 == nullptr && b2 == nullptr) {
            // Two fixed models never interact.
            continue;
        }
        space->groups.emplace_back();
        MdtContactGroupID group = &space->groups.back();
        pair->responseData = group;
        dContactGeom found[MaxContactsPerPair];
        int count = FaceLanding(*pair, found, Sound(*pair, found, Collide(*pair, found)));
        if (pair->model2->geometry->type == McdTypeTriangleList &&
            pair->model1->geometry->type != McdTypeSphere) {
            count = Thin(found, count);
        }
        group->contacts =
            KarmaKit::HoldContacts(*space, *pair, found, count, FrictionByForce(bridge, *pair));
        if (pair->swept && group->contacts.empty()) {
            // Paired only for its path over the step: its boxes do not overlap yet, so the
            // material callback does not hear of it; the time of impact still limits the step.
            continue;
        }

        const int m1 = pair->model1->material;
        const int m2 = pair->model2->material;
        McdIntersectResult result;
        result.pair = pair;
        result.contactCount = static_cast<int>(group->contacts.size());
        MstPerPairCBPtr callback =
            pair->beyondLimit ? nullptr : MstBridgeGetPerPairCB(bridge, m1, m2);
        if (callback != nullptr) {
            if (callback(&result, group) == 0) {
                group->contacts.clear();
            }
            if (!KarmaKit::PairAlive(*pair)) {
                // The callback destroyed one of the two: nothing is left to push on.
                group->contacts.clear();
                pair->responseData = nullptr;
                continue;
            }
        }
        MdtContactParamsID params = MstBridgeGetContactParams(bridge, m1, m2);
        const MdtContactParams defaults;
        const MdtContactParams& chosen = params != nullptr ? *params : defaults;
        dSurfaceParameters surface = SurfaceOf(chosen);
        // A body its owner disabled is held where it is: its contacts push the other body as a
        // fixed model would, and are not joined to it (ODE would wake it and move it).
        const dBodyID first = Moving(b1);
        const dBodyID second = Moving(b2);
        if (first == nullptr && second == nullptr) {
            continue;
        }
        NoteWhoHoldsWhom(b1, b2, first, second, group->contacts, up);
        KarmaKit::NotePushes(b1, b2, first, second, group->contacts);
        StiffFor(first != nullptr ? b1 : nullptr, second != nullptr ? b2 : nullptr,
                 chosen.softness, surface);
        // Each contact resists rolling by its own push, so that the whole weight does however
        // the solver shares it among them.
        ResistRolling(*pair, group->contacts, surface);
        const std::vector<int> shares = RollingShares(surface, group->contacts);
        for (std::size_t i = 0; i < group->contacts.size(); ++i) {
            const dContactGeom& geom = group->contacts[i];
            dContact contact{};
            contact.surface = surface;
            contact.geom = geom;
            if (!shares.empty()) {
                // A negative share leaves the row out.
                contact.surface.rho = shares[i] > 0 ? surface.rho * shares[i] : -1.0;
                contact.surface.rho2 = shares[i] > 0 ? surface.rho2 * shares[i] : -1.0;
            }
            dJointID joint = dJointCreateContact(world->id, world->contacts, &contact);
            dJointAttach(joint, Joined(b1), Joined(b2));
        }
    }
}
