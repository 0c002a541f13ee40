// Contacts between two convex hulls, found from their corners against the faces of the other.

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A hull in the world: its corners and its face planes (outward normal n, n.x <= d inside).
struct WorldHull {
    std::vector<std::array<dReal, 3>> corners;
    std::vector<std::array<dReal, 4>> planes;
};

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

WorldHull InWorld(const _McdModel& model)
{
    const dReal* c = dGeomGetPosition(model.geom);
    const dReal* r = dGeomGetRotation(model.geom);
    const auto turn = [r](const dReal* v, dReal* out) {
        for (int a = 0; a < 3; ++a) {
            out[a] = r[4 * a] * v[0] + r[4 * a + 1] * v[1] + r[4 * a + 2] * v[2];
        }
    };
    WorldHull hull;
    std::vector<dReal> boxPoints;
    std::vector<dReal> boxPlanes;
    if (model.geometry->type == McdTypeBox) {
        BoxShape(model.geometry->dimensions, boxPoints, boxPlanes);
    }
    const bool box = model.geometry->type == McdTypeBox;
    const std::vector<dReal>& points = box ? boxPoints : model.geometry->points;
    hull.corners.resize(points.size() / 3);
    for (std::size_t i = 0; i < hull.corners.size(); ++i) {
        turn(&points[3 * i], hull.corners[i].data());
        for (int a = 0; a < 3; ++a) {
            hull.corners[i][a] += c[a];
        }
    }
    const std::vector<dReal>& planes = box ? boxPlanes : model.geometry->planes;
    hull.planes.resize(planes.size() / 4);
    for (std::size_t i = 0; i < hull.planes.size(); ++i) {
        std::array<dReal, 4>& p = hull.planes[i];
        turn(&planes[4 * i], p.data());
        p[3] = planes[4 * i + 3] + p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
    }
    return hull;
}

dReal Along(const dReal* n, const dReal* p)
{
    return n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
}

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
dReal ShallowestFace(const WorldHull& faces, const WorldHull& other, std::size_t& face)
{
    dReal shallowest = 1e30;
    for (std::size_t k = 0; k < faces.planes.size(); ++k) {
        dReal least;
        dReal most;
        Reach(other, faces.planes[k].data(), least, most);
        const dReal overlap = faces.planes[k][3] - least;
        if (overlap < shallowest) {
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

// Corners a little outside a face still count as on it: a crate stood square on another.
constexpr dReal Slack = 0.02;

} // namespace

namespace KarmaKit {

int HullContacts(const _McdModel& first, const _McdModel& second, dContactGeom* found,
                 int most, bool& apart)
{
    apart = false;
    const WorldHull a = InWorld(first);
    const WorldHull b = InWorld(second);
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
    dReal leastA;
    dReal mostA;
    dReal leastB;
    dReal mostB;
    Reach(a, n, leastA, mostA);
    Reach(b, n, leastB, mostB);
    std::vector<dContactGeom> contacts;
    const auto add = [&](const dReal* p, dReal depth) {
        dContactGeom c{};
        std::copy(p, p + 3, c.pos);
        std::copy(n, n + 3, c.normal);
        c.depth = depth;
        c.g1 = first.geom;
        c.g2 = second.geom;
        c.side1 = c.side2 = -1;
        contacts.push_back(c);
    };
    for (const auto& corner : a.corners) {
        const dReal* p = corner.data();
        const dReal depth = mostB - Along(n, p);
        if (depth > 0.0 && Inside(b, p, Slack + depth)) {
            add(p, depth);
        }
    }
    for (const auto& corner : b.corners) {
        const dReal* p = corner.data();
        const dReal depth = Along(n, p) - leastA;
        if (depth > 0.0 && Inside(a, p, Slack + depth)) {
            add(p, depth);
        }
    }
    std::sort(contacts.begin(), contacts.end(),
              [](const dContactGeom& x, const dContactGeom& y) { return x.depth > y.depth; });
    const int count = std::min(static_cast<int>(contacts.size()), most);
    std::copy(contacts.begin(), contacts.begin() + count, found);
    return count;
}

} // namespace KarmaKit
