// Contacts between two convex hulls, found from their corners against the faces of the other.

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace {

// A hull in the world: its corners and its face planes (outward normal n, n.x <= d inside).
using WorldHull = KarmaKit::HullInWorld;

// A box as a hull about its centre: its eight corners and six face planes.
void BoxShape(const MeReal* extents, std::vector<dReal>& points, std::vector<dReal>& planes)
{
    const dReal half[3] = {extents[0] / 2, extents[1] / 2, extents[2] / 2};
    for (int i = 0; i < 8; ++i) {
        for (int a = 0; a < 3; ++a) {
            points.push_back((i >> a) & 1 ? half[a] : -half[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        for (const dReal side : {1.0, -1.0}) {
            dReal plane[4] = {0, 0, 0, half[a]};
            plane[a] = side;
            planes.insert(planes.end(), plane, plane + 4);
        }
    }
}

// A cylinder as a hull about its centre (axis along z, as ODE has it): a prism of 24 sides
// with its corners on the round.
void CylinderShape(const MeReal* dimensions, std::vector<dReal>& points,
                   std::vector<dReal>& planes)
{
    constexpr int Sides = 24;
    const dReal radius = dimensions[0];
    const dReal half = dimensions[1] / 2;
    for (int i = 0; i < Sides; ++i) {
        const dReal angle = 2 * M_PI * i / Sides;
        for (const dReal z : {-half, half}) {
            points.insert(points.end(), {radius * std::cos(angle), radius * std::sin(angle), z});
        }
        const dReal middle = 2 * M_PI * (i + 0.5) / Sides;
        planes.insert(planes.end(), {std::cos(middle), std::sin(middle), dReal(0),
                                     radius * std::cos(M_PI / Sides)});
    }
    planes.insert(planes.end(), {0, 0, 1, half});
    planes.insert(planes.end(), {0, 0, -1, half});
}

// The model's hull in the world as it lies now: the one kept with the model while its pose and
// its dimensions are those it was made for, else made afresh and kept.
const WorldHull& InWorld(const _McdModel& model)
{
    const dReal* c = dGeomGetPosition(model.geom);
    const dReal* r = dGeomGetRotation(model.geom);
    const _McdGeometry& g = *model.geometry;
    WorldHull& hull = model.hullInWorld;
    dReal pose[15];
    std::copy(c, c + 3, pose);
    std::copy(r, r + 12, pose + 3);
    if (hull.built && std::equal(pose, pose + 15, hull.pose) &&
        std::equal(g.dimensions, g.dimensions + 3, hull.dimensions)) {
        return hull;
    }
    const auto turn = [r](const dReal* v, dReal* out) {
        for (int a = 0; a < 3; ++a) {
            out[a] = r[4 * a] * v[0] + r[4 * a + 1] * v[1] + r[4 * a + 2] * v[2];
        }
    };
    const bool box = g.type == McdTypeBox || g.type == McdTypeCylinder;
    if (box && (g.shapePoints.empty() || !std::equal(g.dimensions, g.dimensions + 3, g.shapeFor))) {
        g.shapePoints.clear();
        g.shapePlanes.clear();
        (g.type == McdTypeBox ? BoxShape : CylinderShape)(g.dimensions, g.shapePoints,
                                                          g.shapePlanes);
        std::copy(g.dimensions, g.dimensions + 3, g.shapeFor);
    }
    const std::vector<dReal>& shapePoints = g.shapePoints;
    const std::vector<dReal>& shapePlanes = g.shapePlanes;
    const std::vector<dReal>& points = box ? shapePoints : model.geometry->points;
    hull.corners.resize(points.size() / 3);
    for (std::size_t i = 0; i < hull.corners.size(); ++i) {
        turn(&points[3 * i], hull.corners[i].data());
        for (int a = 0; a < 3; ++a) {
            hull.corners[i][a] += c[a];
        }
    }
    const std::vector<dReal>& planes = box ? shapePlanes : model.geometry->planes;
    hull.planes.resize(planes.size() / 4);
    for (std::size_t i = 0; i < hull.planes.size(); ++i) {
        std::array<dReal, 4>& p = hull.planes[i];
        turn(&planes[4 * i], p.data());
        p[3] = planes[4 * i + 3] + p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
    }
    hull.built = true;
    hull.boxed = false;
    std::copy(pose, pose + 15, hull.pose);
    std::copy(g.dimensions, g.dimensions + 3, hull.dimensions);
    return hull;
}

using KarmaKit::Along;

// The least and greatest reach of the corners along a direction.
void Reach(const WorldHull& hull, const dReal* n, dReal& least, dReal& most)
{
    least = 1e30;
    most = -1e30;
    for (const auto& p : hull.corners) {
        least = std::min(least, Along(n, p.data()));
        most = std::max(most, Along(n, p.data()));
    }
}

// The face of `faces` along whose normal the other hull sinks least into it, and how deep.
// A face's corners are left once their least reach leaves it sunk no less than the shallowest
// face before it: the corners left could only sink it deeper, and only a shallower face counts.
dReal ShallowestFace(const WorldHull& faces, const WorldHull& other, std::size_t& face)
{
    dReal shallowest = 1e30;
    for (std::size_t k = 0; k < faces.planes.size(); ++k) {
        const dReal* n = faces.planes[k].data();
        dReal least = 1e30;
        bool beaten = false;
        for (const auto& p : other.corners) {
            least = std::min(least, Along(n, p.data()));
            if (n[3] - least >= shallowest) {
                beaten = true;
                break;
            }
        }
        const dReal overlap = n[3] - least;
        if (!beaten && overlap < shallowest) {
            shallowest = overlap;
            face = k;
        }
    }
    return shallowest;
}

bool Inside(const WorldHull& hull, const dReal* p, dReal slack)
{
    for (const auto& plane : hull.planes) {
        if (Along(plane.data(), p) > plane[3] + slack) {
            return false;
        }
    }
    return true;
}

// How deep a body resting on a fixed model lies in it, at most: ODE's contact layer, and a little
// more under a load.
constexpr dReal RestingDepth = 0.004;

// The face of the fixed hull that the moving one lies in deepest while no deeper than it rests,
// when it lies deeper in that face than `shallowest` (the least overlap of the two).
bool RestingFace(const WorldHull& fixed, const WorldHull& moving, dReal shallowest,
                 std::size_t& face)
{
    dReal deepest = shallowest;
    bool found = false;
    for (std::size_t k = 0; k < fixed.planes.size(); ++k) {
        dReal least;
        dReal most;
        Reach(moving, fixed.planes[k].data(), least, most);
        const dReal overlap = fixed.planes[k][3] - least;
        if (overlap > deepest && overlap <= RestingDepth) {
            deepest = overlap;
            face = k;
            found = true;
        }
    }
    return found;
}

// A contact of the first model with the second at the point, pushing along the normal.
dContactGeom ContactAt(const dReal* p, const dReal* n, dReal depth, const _McdModel& first,
                       const _McdModel& second)
{
    dContactGeom c{};
    std::copy(p, p + 3, c.pos);
    std::copy(n, n + 3, c.normal);
    c.depth = depth;
    c.g1 = first.geom;
    c.g2 = second.geom;
    c.side1 = c.side2 = -1;
    return c;
}

// Where the edges of `edges` pass through `solid`: the ends of each stretch of an edge inside it
// that are not corners (a corner inside counts as a corner). An edge joins two corners on two
// faces together. Hulls of more corners than FewCorners are left out: their edges are many.
constexpr std::size_t FewCorners = 32;

void EdgeCrossings(const WorldHull& edges, const WorldHull& solid,
                   std::vector<std::array<dReal, 3>>& points)
{
    if (edges.corners.size() > FewCorners) {
        return;
    }
    const auto on = [](const std::array<dReal, 4>& plane, const std::array<dReal, 3>& p) {
        return std::fabs(Along(plane.data(), p.data()) - plane[3]) <=
               1e-5 * (1.0 + std::fabs(plane[3]));
    };
    constexpr dReal Within = 1e-6;
    for (std::size_t i = 0; i < edges.corners.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.corners.size(); ++j) {
            const auto& from = edges.corners[i];
            const auto& to = edges.corners[j];
            int shared = 0;
            for (const auto& plane : edges.planes) {
                shared += on(plane, from) && on(plane, to) ? 1 : 0;
            }
            if (shared < 2) {
                continue;
            }
            dReal enter = 0.0;
            dReal leave = 1.0;
            for (const auto& plane : solid.planes) {
                const dReal a = Along(plane.data(), from.data()) - plane[3];
                const dReal b = Along(plane.data(), to.data()) - plane[3];
                if (a > 0.0 && b > 0.0) {
                    enter = 1.0;
                    leave = 0.0;
                    break;
                }
                if (a > 0.0) {
                    enter = std::max(enter, a / (a - b));
                } else if (b > 0.0) {
                    leave = std::min(leave, a / (a - b));
                }
            }
            if (!(enter < leave)) {
                continue;
            }
            for (const dReal t : {enter, leave}) {
                if (t > Within && t < 1.0 - Within) {
                    points.push_back({from[0] + t * (to[0] - from[0]),
                                      from[1] + t * (to[1] - from[1]),
                                      from[2] + t * (to[2] - from[2])});
                }
            }
        }
    }
}

// A corner this little outside the other hull still touches it, at no depth: a face resting on
// another and rocked up a hair at one side keeps its contact there. Let go at once, the crates of
// a settled pile went on rocking on one another.
constexpr dReal Touching = 0.001;

// Faces turned towards a direction by more than 60 degrees: those a point can leave the hull
// through when the hull moves along that direction.
constexpr dReal TurnedTowards = 0.5;

// How deep the point lies in the hull along `n`: how far the hull moves along `n` (sign 1) or
// against it (sign -1) before the point leaves it through one of its faces turned that way,
// never more than `reach` (the depth under the hull's farthest corner). Measured at the corner
// itself, a corner under a face that is lifted on one side counts only as deep as it is, not as
// deep as the face's lowest corner: a stack of cubes rocking on one another propped a lifted side
// up a little more each time it rocked, until the cubes stood tilted.
dReal DepthIn(const WorldHull& hull, const dReal* p, const dReal* n, dReal sign, dReal reach)
{
    dReal depth = reach;
    for (const auto& plane : hull.planes) {
        const dReal facing = sign * Along(plane.data(), n);
        if (facing > TurnedTowards) {
            depth = std::min(depth, (plane[3] - Along(plane.data(), p)) / facing);
        }
    }
    return depth;
}

// More contacts than this are chosen from without sorting them first.
constexpr std::size_t ManyContacts = 64;

// Corners a little outside a face still count as on it: a crate stood square on another.
constexpr dReal Slack = 0.02;

} // namespace

namespace KarmaKit {

const std::vector<std::array<dReal, 3>>& HullCorners(const _McdModel& model)
{
    return InWorld(model).corners;
}

std::vector<std::array<dReal, 3>> FaceCorners(const _McdModel& model, const dReal up[3])
{
    // Faces turned down against `up` by more than 30 degrees.
    constexpr dReal Down = -0.5;
    WorldHull hull = InWorld(model);
    std::vector<std::array<dReal, 3>> corners;
    for (const auto& corner : hull.corners) {
        for (const auto& plane : hull.planes) {
            // On the face within rounding of the corners and planes to floats.
            const dReal within = 1e-5 * (1.0 + std::fabs(plane[3]));
            if (Along(plane.data(), up) < Down &&
                std::fabs(Along(plane.data(), corner.data()) - plane[3]) <= within) {
                corners.push_back(corner);
                break;
            }
        }
    }
    return corners.empty() ? hull.corners : corners;
}

bool MeetsByItsOutline(const _McdModel& model, const dReal d[3], dReal cosine)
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
    const dReal along = r[2] * d[0] + r[6] * d[1] + r[10] * d[2];
    const dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return length > 0.0 && std::fabs(along) > cosine * length;
}

bool LandsByAFace(const _McdModel& model, const dReal n[3])
{
    return MeetsByItsOutline(model, n, 0.999);
}

bool StaysOverAFace(const _McdModel& moving, const _McdModel& fixed,
                    const std::vector<std::array<dReal, 3>>& offsets, dReal deeper)
{
    const WorldHull& a = InWorld(moving);
    const WorldHull& b = InWorld(fixed);
    if (a.corners.empty()) {
        return false;
    }
    for (const auto& plane : b.planes) {
        dReal least;
        dReal most;
        Reach(a, plane.data(), least, most);
        bool over = true;
        for (const auto& offset : offsets) {
            over = over && plane[3] - (least + Along(plane.data(), offset.data())) <=
                                   RestingDepth + deeper;
        }
        if (over) {
            return true;
        }
    }
    return false;
}

int HullContacts(const _McdModel& first, const _McdModel& second, dContactGeom* found,
                 int most, bool& apart)
{
    apart = false;
    const WorldHull& a = InWorld(first);
    const WorldHull& b = InWorld(second);
    if (a.planes.empty() || b.planes.empty()) {
        return 0;
    }
    // The separating direction the hulls overlap least along, among the faces of both: the
    // normal of every contact, pointing out of the second towards the first as ODE's do.
    std::size_t faceA = 0;
    std::size_t faceB = 0;
    const dReal overlapA = ShallowestFace(a, b, faceA);
    const dReal overlapB = ShallowestFace(b, a, faceB);
    if (!(std::min(overlapA, overlapB) > 0.0)) {
        // A face plane parts them: they do not touch.
        apart = std::isfinite(overlapA) && std::isfinite(overlapB);
        return 0;
    }
    dReal n[3];
    for (int k = 0; k < 3; ++k) {
        n[k] = overlapB <= overlapA ? b.planes[faceB][k] : -a.planes[faceA][k];
    }
    // A body lying on a fixed model no deeper than it rests meets it through that face, however
    // little it has reached past another face: a plank sliding flat over the seam of two slabs
    // touches the side of the next one at no depth, and was stopped dead by it as by a wall.
    const bool firstFixed = first.body == nullptr;
    const bool onFixed = firstFixed != (second.body == nullptr);
    if (onFixed) {
        std::size_t face = 0;
        if (RestingFace(firstFixed ? a : b, firstFixed ? b : a,
                        std::min(overlapA, overlapB), face)) {
            const dReal side = firstFixed ? -1.0 : 1.0;
            const auto& plane = (firstFixed ? a : b).planes[face];
            for (int k = 0; k < 3; ++k) {
                n[k] = side * plane[k];
            }
        }
    }
    dReal leastA;
    dReal mostA;
    dReal leastB;
    dReal mostB;
    Reach(a, n, leastA, mostA);
    Reach(b, n, leastB, mostB);
    // Kept from one pair to the next, as a hull's search of a mesh keeps its lists.
    static thread_local std::vector<dContactGeom> contacts;
    contacts.clear();
    const auto add = [&](const dReal* p, dReal depth) {
        contacts.push_back(ContactAt(p, n, depth, first, second));
    };
    // A corner counts within the slack past the other's faces, but only as deep as it lies in
    // the other along the push (or at no depth, just short of it).
    for (const auto& corner : a.corners) {
        const dReal* p = corner.data();
        const dReal reach = mostB - Along(n, p);
        if (reach > 0.0 && Inside(b, p, Slack + reach)) {
            const dReal depth = DepthIn(b, p, n, 1.0, reach);
            if (depth > -Touching) {
                add(p, std::max(depth, 0.0));
            }
        }
    }
    for (const auto& corner : b.corners) {
        const dReal* p = corner.data();
        const dReal reach = Along(n, p) - leastA;
        if (reach > 0.0 && Inside(a, p, Slack + reach)) {
            const dReal depth = DepthIn(a, p, n, -1.0, reach);
            if (depth > -Touching) {
                add(p, std::max(depth, 0.0));
            }
        }
    }
    // A body lying on a fixed model met by fewer than three corners is held up, besides, where
    // the edges of either pass through the other: a plate lying across the rim of a slab, its
    // corners over the slab all on one side, was held by those alone and tipped over the rim
    // into the slab, through it.
    // Only a body lying flat on the fixed model's face (within about 2.5 degrees): one landing
    // aslant meets it by its corners as they come.
    bool flat = false;
    if (onFixed && contacts.size() < 3) {
        const dReal side = firstFixed ? 1.0 : -1.0;
        for (const auto& plane : (firstFixed ? b : a).planes) {
            flat = flat || side * Along(plane.data(), n) > 0.999;
        }
    } else if (!onFixed && first.body != nullptr && contacts.size() < 4) {
        // The same holds for a body lying face on face on another moving one, met by three
        // corners or fewer: a crate turned across the one under it, two of its corners over that
        // one and one of that one's under it, stood on the triangle of the three, well inside
        // where the faces meet; a heavy crate lying so on a light one crept off it, and one
        // whose centre lay outside the triangle tipped off. Each face within about 2.5 degrees
        // of the push.
        bool faceA = false;
        bool faceB = false;
        for (const auto& plane : a.planes) {
            faceA = faceA || Along(plane.data(), n) < -0.999;
        }
        for (const auto& plane : b.planes) {
            faceB = faceB || Along(plane.data(), n) > 0.999;
        }
        flat = faceA && faceB;
    }
    if (flat) {
        std::vector<std::array<dReal, 3>> crossings;
        EdgeCrossings(a, b, crossings);
        for (const auto& p : crossings) {
            const dReal depth = mostB - Along(n, p.data());
            if (depth > 0.0) {
                add(p.data(), depth);
            }
        }
        crossings.clear();
        EdgeCrossings(b, a, crossings);
        for (const auto& p : crossings) {
            const dReal depth = Along(n, p.data()) - leastA;
            if (depth > 0.0) {
                add(p.data(), depth);
            }
        }
    }
    std::sort(contacts.begin(), contacts.end(),
              [](const dContactGeom& x, const dContactGeom& y) { return x.depth > y.depth; });
    const int count = std::min(static_cast<int>(contacts.size()), most);
    std::copy(contacts.begin(), contacts.begin() + count, found);
    return count;
}

} // namespace KarmaKit

namespace {

using Point = std::array<dReal, 3>;

Point Minus(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The box round the hull's corners, `margin` larger on every side: where the triangles a hull
// may meet lie. The box round the corners themselves is kept with the hull for its pose.
void CornerBox(const WorldHull& hull, dReal margin, Point& lowest, Point& highest)
{
    if (!hull.boxed) {
        hull.low = {1e30, 1e30, 1e30};
        hull.high = {-1e30, -1e30, -1e30};
        for (const Point& p : hull.corners) {
            for (int k = 0; k < 3; ++k) {
                hull.low[k] = std::min(hull.low[k], p[k]);
                hull.high[k] = std::max(hull.high[k], p[k]);
            }
        }
        hull.boxed = true;
    }
    for (int k = 0; k < 3; ++k) {
        lowest[k] = hull.low[k] - margin;
        highest[k] = hull.high[k] + margin;
    }
}

using KarmaKit::MeshInWorld;
using KarmaKit::WorldTriangle;

} // namespace

namespace KarmaKit {

bool Over(const WorldTriangle& t, const Point& p)
{
    for (int k = 0; k < 3; ++k) {
        if (Along(t.inward[k].data(), Minus(p, t.corners[k]).data()) <
            -KarmaKit::OverEdge * t.edge[k]) {
            return false;
        }
    }
    return true;
}

} // namespace KarmaKit

namespace {

// How far a point lies past the edges of a triangle (across them, in its plane), 0 over it; any
// answer above `most` may be cut short there.
dReal PastEdges(const WorldTriangle& t, const Point& p, dReal most)
{
    dReal past = 0.0;
    for (int k = 0; k < 3 && past <= most; ++k) {
        past = std::max(past, -Along(t.inward[k].data(), Minus(p, t.corners[k]).data()) /
                                  t.edge[k]);
    }
    return past;
}

// Whether no corner of a triangle lies behind the plane (n: its front; offset: n.x on it), but
// for rounding.
bool InFrontOf(const WorldTriangle& t, const Point& n, dReal offset)
{
    for (const Point& c : t.corners) {
        if (Along(n.data(), c.data()) - offset < -1e-6 * (1 + std::fabs(offset))) {
            return false;
        }
    }
    return true;
}

// Two faces of a mesh whose normals lie within this of each other's (as a cosine, about 25
// degrees) are one stretch of it, not the two sides of a fold.
constexpr dReal FoldCosine = 0.9;

// Whether two boxes, each from its lowest to its highest corner, meet.
bool BoxesMeet(const dReal* low, const dReal* high, const dReal* lowest, const dReal* highest)
{
    for (int a = 0; a < 3; ++a) {
        if (high[a] < lowest[a] || low[a] > highest[a]) {
            return false;
        }
    }
    return true;
}

// The lists a hull's search of a mesh works in, kept from one search to the next: each search
// made a dozen of them afresh, most of what it took for a small body.
struct Lists {
    std::vector<const WorldTriangle*> best;
    std::vector<dReal> bestDepth;
    std::vector<int> bestSide;
    std::vector<dReal> along;
    std::vector<const WorldTriangle*> near;
    std::vector<const WorldTriangle*> under;
    std::vector<dContactGeom> contacts;
    // For each corner sunk into the plane of a triangle just past one of its edges (by no more
    // than it is sunk), the deepest such triangle, its depth and its side; and the triangles
    // round such a corner.
    std::vector<const WorldTriangle*> past;
    std::vector<dReal> pastDepth;
    std::vector<int> pastSide;
    std::vector<const WorldTriangle*> round;
    // The triangles under a hull over a few cells that meet its box, each with its box across
    // the grid's two axes: a corner's own box differs from the hull's only across those.
    struct Span {
        dReal low[2];
        dReal high[2];
        const WorldTriangle* triangle;
    };
    std::vector<Span> spans;
    // What a search learnt of each triangle of the mesh (by its place in the mesh's list) when
    // it first stood a corner on it, marked with the search: the side the hull meets it from,
    // whether it was set into it, and whether the hull's centre lies on that side of it (or it
    // was set into it). A triangle under many corners is told once: telling it again tells the
    // same and changes nothing.
    std::vector<std::uint32_t> toldIn;
    std::vector<signed char> sideOf;
    std::vector<unsigned char> intoOf;
    std::vector<unsigned char> facesOf;
    std::uint32_t search = 0;
};

// The lists of the calling thread (out of line: the thread's storage is then found once a
// search, not at each use).
[[gnu::noinline]] Lists& ListsOfThisThread()
{
    static thread_local Lists lists;
    return lists;
}

// The most cells of a mesh's grid a hull's box may span for the triangles under it to be
// searched once for all its corners.
constexpr dReal FewCells = 16;

// Contacts pushing within about 25 degrees of the way of the deepest among them push one way.
constexpr dReal OneWay = 0.9;

// Exactly `most` of the contacts (more than that) into `found` when they push more than one way:
// each way's chosen among them alone, the ways taking turns, the way of the deepest contact
// first, then the others by their deepest. False, and `found` untouched, when they all push one
// way. Chosen together, the points of each way counted for their spread among the others': a
// barrel standing on the floor of a mesh and pressed into its wall at their fold met the floor
// by the 24 corners of its rim and the wall by six, and of those the deepest at its lower rim
// was kept, then a shallow one at its upper rim, off to the side, farther from it than the
// deepest there, then the floor's. Pushed at the wall, it turned about that one, rose onto its
// edge and went through the wall at its foot.
bool ChooseByWays(const std::vector<dContactGeom>& contacts, dContactGeom* found, int most)
{
    // Kept from one choice to the next, as SpreadOut keeps its lists.
    static thread_local std::vector<int> wayOf;
    static thread_local std::vector<std::size_t> firsts;
    wayOf.assign(contacts.size(), -1);
    firsts.clear();
    // Each way is led by its deepest contact (the first of the deepest): the ways are found
    // deepest first.
    for (;;) {
        std::size_t lead = contacts.size();
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            if (wayOf[i] < 0 &&
                (lead == contacts.size() || contacts[i].depth > contacts[lead].depth)) {
                lead = i;
            }
        }
        if (lead == contacts.size()) {
            break;
        }
        const int way = static_cast<int>(firsts.size());
        firsts.push_back(lead);
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            if (wayOf[i] < 0 && Along(contacts[i].normal, contacts[lead].normal) > OneWay) {
                wayOf[i] = way;
            }
        }
        wayOf[lead] = way;
        if (firsts.size() == 1 && std::all_of(wayOf.begin(), wayOf.end(),
                                              [](int w) { return w == 0; })) {
            return false;
        }
    }
    // Each way's in the order it offers them: those at least half as deep as its deepest first,
    // spread out among themselves, then the others. Spread out together, a barrel's upper rim
    // pressed 2 cm into a wall offered a corner 4 mm deep beside its deepest before the deepest
    // of its lower rim, which lay a hair nearer.
    std::vector<std::vector<dContactGeom>> ways(firsts.size());
    for (std::size_t w = 0; w < firsts.size(); ++w) {
        const dReal half = contacts[firsts[w]].depth / 2;
        std::vector<dContactGeom> deep;
        std::vector<dContactGeom> shallow;
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            if (wayOf[i] == static_cast<int>(w)) {
                (contacts[i].depth >= half ? deep : shallow).push_back(contacts[i]);
            }
        }
        for (const std::vector<dContactGeom>* part : {&deep, &shallow}) {
            for (const std::size_t k : KarmaKit::SpreadOut(*part, most)) {
                ways[w].push_back((*part)[k]);
            }
        }
    }
    int count = 0;
    for (std::size_t turn = 0; count < most; ++turn) {
        for (std::size_t w = 0; w < ways.size() && count < most; ++w) {
            if (turn < ways[w].size()) {
                found[count++] = ways[w][turn];
            }
        }
    }
    return true;
}

} // namespace

namespace KarmaKit {

// The indices of at most `most` of the contacts: the deepest first (the first of the deepest),
// then each time the one farthest from those chosen (the first of the farthest), in the order
// they are chosen.
std::vector<std::size_t> SpreadOut(const std::vector<dContactGeom>& contacts, int most)
{
    std::vector<std::size_t> chosen;
    if (contacts.empty() || most <= 0) {
        return chosen;
    }
    const auto distance = [](const dContactGeom& x, const dContactGeom& y) {
        const dReal d[3] = {x.pos[0] - y.pos[0], x.pos[1] - y.pos[1], x.pos[2] - y.pos[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    std::size_t next = 0;
    for (std::size_t i = 1; i < contacts.size(); ++i) {
        next = contacts[i].depth > contacts[next].depth ? i : next;
    }
    // Kept from one choice to the next: a pile chooses among a pair's contacts thousands of
    // times a second.
    static thread_local std::vector<dReal> nearest;
    static thread_local std::vector<char> taken;
    nearest.assign(contacts.size(), INFINITY);
    taken.assign(contacts.size(), 0);
    const std::size_t wanted = std::min(contacts.size(), static_cast<std::size_t>(most));
    chosen.reserve(wanted);
    while (chosen.size() < wanted) {
        taken[next] = 1;
        chosen.push_back(next);
        std::size_t farthest = next;
        dReal best = -1.0;
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            if (taken[i] != 0) {
                continue; // its distance to those chosen is never asked again
            }
            nearest[i] = std::min(nearest[i], distance(contacts[i], contacts[next]));
            if (nearest[i] > best) {
                best = nearest[i];
                farthest = i;
            }
        }
        next = farthest;
    }
    return chosen;
}

// At most `most` of the contacts into `found`, the deepest first: all of them when they are no
// more, else those SpreadOut chooses, so that a face resting on many corners keeps its whole
// outline; each way's apart when they push more than one way (ChooseByWays).
int ChooseContacts(std::vector<dContactGeom> contacts, dContactGeom* found, int most)
{
    return ChooseAmong(contacts, found, most);
}

int ChooseAmong(std::vector<dContactGeom>& contacts, dContactGeom* found, int most)
{
    if (most <= 0) {
        return 0;
    }
    if (static_cast<int>(contacts.size()) > most && ChooseByWays(contacts, found, most)) {
        return most;
    }
    if (contacts.size() > ManyContacts) {
        // Thousands of a large body's over a rough floor: SpreadOut finds the deepest itself,
        // and sorting them all cost more than the rest of the step.
        const std::vector<std::size_t> chosen = SpreadOut(contacts, most);
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            found[i] = contacts[chosen[i]];
        }
        return static_cast<int>(chosen.size());
    }
    std::sort(contacts.begin(), contacts.end(),
              [](const dContactGeom& x, const dContactGeom& y) { return x.depth > y.depth; });
    if (static_cast<int>(contacts.size()) <= most) {
        std::copy(contacts.begin(), contacts.end(), found);
        return static_cast<int>(contacts.size());
    }
    const std::vector<std::size_t> chosen = SpreadOut(contacts, most);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        found[i] = contacts[chosen[i]];
    }
    return static_cast<int>(chosen.size());
}

bool MayStandOnACap(const _McdModel& cylinder, const _McdModel& mesh, dReal margin)
{
    const WorldHull& a = InWorld(cylinder);
    if (a.planes.empty() || mesh.meshVertices.empty()) {
        return true;
    }
    // Made as HullMeshContacts makes it, to the same effect: with sides kept, the search goes on
    // there.
    const KarmaKit::MeshFacing facing(cylinder, mesh);
    if (!facing.KeepsNothing()) {
        return true;
    }
    // The box HullMeshContacts searches: its corners', the margin larger.
    Point lowest;
    Point highest;
    CornerBox(a, margin, lowest, highest);
    const MeshInWorld& w = TrianglesOf(mesh);
    std::vector<const WorldTriangle*>& near = ListsOfThisThread().near;
    TrianglesNear(w, lowest.data(), highest.data(), true, near);
    if (!near.empty()) {
        return true; // a rough corner inside may push along the axis, out of a cap
    }
    TrianglesNear(w, lowest.data(), highest.data(), false, near);
    // ODE's cylinder axis is the geom's z: the third column of its rotation.
    const dReal* r = dGeomGetRotation(cylinder.geom);
    const dReal axis[3] = {r[2], r[6], r[10]};
    // Standing on a cap takes every contact within about 8 degrees of the axis; this stays
    // well clear of it.
    constexpr dReal Across = 0.98;
    for (const WorldTriangle* t : near) {
        const dReal* n = t->normal.data();
        if (std::fabs(axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]) >= Across ||
            !facing.PlainlyInFront(*t)) {
            return true;
        }
    }
    return false;
}

// How far past a triangle's edge a corner sunk into its plane may lie and still meet it where
// the mesh ends there: at the foot of a wall mesh standing on a floor mesh of its own, a corner
// pressed into both lies a little past the edge of each.
constexpr dReal SeamSlack = 0.005;

int HullMeshContacts(const _McdModel& hull, const _McdModel& mesh, dContactGeom* found, int most,
                     dReal margin)
{
    const WorldHull& a = InWorld(hull);
    if (a.planes.empty() || mesh.meshVertices.empty()) {
        return 0;
    }
    // A hull thinner than ThinnestOnMesh is searched for the triangles its corners may lie
    // under by as much as it counts as thicker.
    const dReal thin = KarmaKit::ThinnerOnMeshBy(hull);
    Point lowest;
    Point highest;
    CornerBox(a, margin + thin, lowest, highest);
    Lists& lists = ListsOfThisThread();
    std::vector<dContactGeom>& contacts = lists.contacts;
    contacts.clear();
    const auto add = [&](const Point& p, const Point& n, dReal depth) {
        contacts.push_back(ContactAt(p.data(), n.data(), depth, hull, mesh));
    };
    // Each corner of the hull below the face of a triangle it stands over, by the triangle nearest
    // its surface; a corner deeper than half the hull (along the triangle's normal, the hull
    // counted ThinnestOnMesh thick at least) came from the other side. Each triangle is met from
    // the side the hull meets it from (its front, or its back for a hull on the back of a mesh),
    // and only faces the hull's centre lies in front of count: a flat box of the mesh has a face up
    // and a face down in one plane, and a crate's corner on the corner of a crate below lies as
    // near its side as its top; but a hull set into a floor from under it, its centre below, meets
    // it from above and is pushed up out of it by every corner below it. A hull thinner than
    // ThinnestOnMesh may have its centre behind a face by half what it counts as thicker: a hull
    // 10 um thin come a millimetre into a floor has its centre under the floor's face. A corner
    // only within the margin above a face counts when it is sunk into none.
    KarmaKit::MeshFacing facing(hull, mesh);
    const Point centre = {dGeomGetPosition(hull.geom)[0], dGeomGetPosition(hull.geom)[1],
                          dGeomGetPosition(hull.geom)[2]};
    constexpr dReal Sunk = 1e-6;
    const std::size_t corners = a.corners.size();
    std::vector<const WorldTriangle*>& best = lists.best;
    best.assign(corners, nullptr);
    std::vector<dReal>& bestDepth = lists.bestDepth;
    bestDepth.assign(corners, 0.0);
    std::vector<int>& bestSide = lists.bestSide;
    bestSide.assign(corners, 1);
    lists.past.assign(corners, nullptr);
    lists.pastDepth.assign(corners, 0.0);
    lists.pastSide.assign(corners, 1);
    std::vector<const WorldTriangle*>& past = lists.past;
    std::vector<dReal>& pastDepth = lists.pastDepth;
    std::vector<int>& pastSide = lists.pastSide;
    // The corners' reach along the last normal met: the triangles of a floor share one.
    std::vector<dReal>& along = lists.along;
    along.resize(corners);
    Point alongNormal = {0, 0, 0};
    dReal thickness = 0.0;
    const MeshInWorld& w = TrianglesOf(mesh);
    if (lists.toldIn.size() < w.triangles.size()) {
        lists.toldIn.resize(w.triangles.size(), 0);
        lists.sideOf.resize(w.triangles.size(), 1);
        lists.intoOf.resize(w.triangles.size(), 0);
        lists.facesOf.resize(w.triangles.size(), 0);
    }
    if (++lists.search == 0) {
        std::fill(lists.toldIn.begin(), lists.toldIn.end(), 0);
        lists.search = 1;
    }
    // The triangle's place in the list, told once.
    const auto told = [&](const WorldTriangle& t) __attribute__((always_inline)) {
        const auto k = static_cast<std::size_t>(&t - w.triangles.data());
        if (lists.toldIn[k] != lists.search) {
            bool into = false;
            const int side = facing.Of(t, &into);
            lists.sideOf[k] = static_cast<signed char>(side);
            lists.intoOf[k] = into ? 1 : 0;
            lists.facesOf[k] = into || !(side * (Along(t.normal.data(), centre.data()) -
                                                 t.offset) <= -thin / 2)
                                   ? 1
                                   : 0;
            lists.toldIn[k] = lists.search;
        }
        return k;
    };
    const auto stand = [&](const WorldTriangle& t, std::size_t from,
                           std::size_t to) __attribute__((always_inline)) {
        const std::size_t k = told(t);
        if (lists.facesOf[k] == 0) {
            return;
        }
        const int side = lists.sideOf[k];
        const bool into = lists.intoOf[k] != 0;
        const Point normal = {side * t.normal[0], side * t.normal[1], side * t.normal[2]};
        const dReal offset = side * t.offset;
        if (alongNormal != normal) {
            dReal least = 1e30;
            dReal greatest = -1e30;
            for (std::size_t i = 0; i < corners; ++i) {
                along[i] = Along(normal.data(), a.corners[i].data());
                least = std::min(least, along[i]);
                greatest = std::max(greatest, along[i]);
            }
            thickness = std::max(greatest - least, KarmaKit::ThinnestOnMesh);
            alongNormal = normal;
        }
        const dReal deepest = into ? thickness : thickness / 2;
        for (std::size_t i = from; i < to; ++i) {
            const dReal depth = offset - along[i];
            if (depth + margin <= 0.0 || depth > deepest) {
                continue;
            }
            if (!Over(t, a.corners[i])) {
                if (depth + margin > Sunk && (past[i] == nullptr || depth > pastDepth[i]) &&
                    PastEdges(t, a.corners[i], std::max(depth, SeamSlack)) <=
                        std::max(depth, SeamSlack)) {
                    past[i] = &t;
                    pastDepth[i] = depth;
                    pastSide[i] = side;
                }
                continue;
            }
            const bool sunk = depth > Sunk;
            const bool bestSunk = best[i] != nullptr && bestDepth[i] > Sunk;
            if (best[i] == nullptr || (sunk && !bestSunk) ||
                (sunk == bestSunk && std::fabs(depth) < std::fabs(bestDepth[i]))) {
                best[i] = &t;
                bestDepth[i] = depth;
                bestSide[i] = side;
            }
        }
    };
    // A corner stands over a triangle no farther across the grid than its depth (at most half
    // the hull, or the margin) times the steepest normal's part across it. Over a level floor
    // that is a few triangles at each corner, not all those under a large body.
    dReal reach = 0.0;
    for (int k = 0; k < 3; ++k) {
        reach += (highest[k] - lowest[k]) * (highest[k] - lowest[k]);
    }
    reach = std::sqrt(reach) / 2 + margin;
    const dReal across = reach * w.steepest + w.beyond + SeamSlack + 1e-9 * (1 + reach);
    const dReal wide[2] = {highest[w.axes[0]] - lowest[w.axes[0]],
                           highest[w.axes[1]] - lowest[w.axes[1]]};
    std::vector<const WorldTriangle*>& near = lists.near;
    if (corners * 4 * across * across < wide[0] * wide[1]) {
        // A hull over a few cells of the mesh's grid has the triangles under it searched once,
        // and each corner takes those of them whose box meets its own, in the same order.
        const bool fewCells =
            (wide[0] / w.cell[0] + 2) * (wide[1] / w.cell[1] + 2) <= FewCells;
        std::vector<const WorldTriangle*>& under = lists.under;
        const int a0 = w.axes[0];
        const int a1 = w.axes[1];
        std::vector<Lists::Span>& spans = lists.spans;
        if (fewCells) {
            TrianglesNear(w, lowest.data(), highest.data(), false, under);
            // A corner's box lies inside the hull's: a triangle missing the hull's box misses
            // every corner's, and one meeting it meets a corner's along the third axis.
            spans.clear();
            for (const WorldTriangle* t : under) {
                if (BoxesMeet(t->low, t->high, lowest.data(), highest.data())) {
                    spans.push_back({{t->low[a0], t->low[a1]}, {t->high[a0], t->high[a1]}, t});
                }
            }
        }
        for (std::size_t i = 0; i < corners; ++i) {
            Point low = lowest;
            Point high = highest;
            for (const int k : w.axes) {
                low[k] = std::max(low[k], a.corners[i][k] - across);
                high[k] = std::min(high[k], a.corners[i][k] + across);
            }
            if (fewCells) {
                const dReal low0 = low[a0];
                const dReal low1 = low[a1];
                const dReal high0 = high[a0];
                const dReal high1 = high[a1];
                for (const Lists::Span& span : spans) {
                    if (!(span.high[0] < low0 || span.low[0] > high0 || span.high[1] < low1 ||
                          span.low[1] > high1)) {
                        stand(*span.triangle, i, i + 1);
                    }
                }
            } else {
                TrianglesNear(w, low.data(), high.data(), false, near);
                for (const WorldTriangle* t : near) {
                    stand(*t, i, i + 1);
                }
            }
        }
    } else {
        TrianglesNear(w, lowest.data(), highest.data(), false, near);
        for (const WorldTriangle* t : near) {
            stand(*t, 0, corners);
        }
    }
    for (std::size_t i = 0; i < corners; ++i) {
        if (best[i] != nullptr) {
            const Point& n = best[i]->normal;
            const dReal side = bestSide[i];
            add(a.corners[i], {side * n[0], side * n[1], side * n[2]}, bestDepth[i] + margin);
        }
    }
    // A corner in the fold where two faces of the mesh meet in a valley - a floor and the wall
    // at its foot - meets both faces there; it stands over one of them at most (sunk into the
    // wall a hair below the floor, over neither), and took only the triangle nearest its
    // surface: a crate pushed against the wall lost the contacts of its lower corners with the
    // wall, turned over its upper ones and went half a metre into the wall within a step. So a
    // corner over no triangle but sunk into one's plane past its edge, by no more than it is
    // sunk there, meets it when it meets a face beyond that edge too; and a corner on a triangle
    // with a corner off the flat meets each other face near it that faces another way, that it
    // lies behind, past whose edges it lies by no more than about its depth in the first, and
    // which forms a fold with the first, each in front of the other (past a step's rim a corner
    // lies in front of the step's side, in the air; and the side of a ridge lies behind its top).
    for (std::size_t i = 0; i < corners; ++i) {
        const bool over = best[i] != nullptr;
        const WorldTriangle* first = over ? best[i] : past[i];
        if (first == nullptr || (over && first->flat[0] && first->flat[1] && first->flat[2])) {
            continue;
        }
        const int firstSide = over ? bestSide[i] : pastSide[i];
        const dReal depth = std::max(over ? bestDepth[i] : pastDepth[i], dReal(0));
        const Point& p = a.corners[i];
        const Point n = {firstSide * first->normal[0], firstSide * first->normal[1],
                         firstSide * first->normal[2]};
        const dReal offset = firstSide * first->offset;
        const dReal reach = 2 * depth + margin + KarmaKit::OverEdge;
        // Searched the farther of that and the slack past the edge: a face turning away at the
        // edge (a step's side) is found near a corner past the step's rim.
        const dReal around = std::max(reach, depth + SeamSlack + margin + KarmaKit::OverEdge);
        const Point low = {p[0] - around, p[1] - around, p[2] - around};
        const Point high = {p[0] + around, p[1] + around, p[2] + around};
        TrianglesNear(w, low.data(), high.data(), false, lists.round);
        Point met[2];
        int folds = 0;
        bool turns = false; // whether the mesh has a face near the corner facing another way
        for (const WorldTriangle* other : lists.round) {
            const std::size_t k = told(*other);
            if (other == first) {
                continue;
            }
            const int side = lists.sideOf[k];
            const Point m = {side * other->normal[0], side * other->normal[1],
                             side * other->normal[2]};
            const auto sameWay = [&](const Point& q) {
                return Along(m.data(), q.data()) > FoldCosine;
            };
            turns = turns || !sameWay(n);
            if (lists.facesOf[k] == 0) {
                continue;
            }
            const dReal beyond = side * other->offset;
            const dReal sunk = beyond - Along(m.data(), p.data());
            if (sameWay(n) || std::any_of(met, met + folds, sameWay) || sunk + margin <= 0.0 ||
                sunk > depth + reach ||
                PastEdges(*other, p, 2 * depth + KarmaKit::OverEdge) >
                    2 * depth + KarmaKit::OverEdge ||
                !InFrontOf(*other, n, offset) || !InFrontOf(*first, m, beyond)) {
                continue;
            }
            if (!over && folds == 0) {
                add(p, n, pastDepth[i] + margin);
            }
            add(p, m, sunk + margin);
            met[folds++] = m;
            if (folds == 2) {
                break;
            }
        }
        // Past an edge where the mesh ends, with no face of it near that turns another way, a
        // corner sunk into the triangle's plane (or within the margin of it) and past the edge
        // by no more than that depth, or SeamSlack, meets the triangle: a wall mesh of its own
        // standing on a floor mesh ends at the floor, and a hull crate pressed into both had
        // its lower corners a hair below the wall's foot and a hair past the floor's end, over
        // no triangle of either; held by its upper corners only, it turned about them under the
        // push and went through the wall within a step.
        if (!over && folds == 0 && !turns) {
            add(p, n, pastDepth[i] + margin);
        }
    }
    // Each corner of a triangle inside the hull (a ridge or a spike of the mesh poking into it),
    // pushed out along the hull's face it lies nearest, when the triangle's front faces that way
    // (within 60 degrees). A corner of a flat floor just inside a side of the hull pushes
    // nothing sideways: a barrel sliding over a fine mesh would trip on every corner it passes.
    // A corner inside a flat stretch pokes in no further than the stretch round it, which the
    // hull's corners and the stretch's rim already hold: a large body on a fine floor would
    // otherwise bring every corner under it.
    // A corner shared by several triangles pushes once: over a rough floor each corner under a
    // large body was met by all six of its triangles.
    constexpr dReal Facing = 0.5;
    const std::uint32_t search = NextVertexSearch(mesh);
    std::vector<std::uint32_t>& met = mesh.inWorld.vertexMet;
    TrianglesNear(w, lowest.data(), highest.data(), true, near);
    for (const WorldTriangle* t : near) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (t->flat[k] || met[t->vertex[k]] == search) {
                continue;
            }
            const Point& p = t->corners[k];
            dReal shallowest = 1e30;
            const std::array<dReal, 4>* face = nullptr;
            for (const auto& plane : a.planes) {
                const dReal depth = plane[3] + margin - Along(plane.data(), p.data());
                if (depth < 0.0) {
                    face = nullptr;
                    break;
                }
                if (depth < shallowest) {
                    shallowest = depth;
                    face = &plane;
                }
            }
            if (face != nullptr && shallowest > 0.0 &&
                -lists.sideOf[told(*t)] * Along(face->data(), t->normal.data()) > Facing) {
                met[t->vertex[k]] = search;
                add(p, {-(*face)[0], -(*face)[1], -(*face)[2]}, shallowest);
            }
        }
    }
    return ChooseAmong(contacts, found, most);
}

} // namespace KarmaKit
