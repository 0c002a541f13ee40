#include "Karma/KitState.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace KarmaKit {

bool BuildHull(_McdGeometry& geometry, const MeReal (*points)[3], int count)
{
    std::vector<coordT> coordinates;
    coordinates.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            if (!Within(WorldLimit, {points[i][a]})) {
                return false;
            }
            coordinates.push_back(points[i][a]);
        }
    }
    qhT context;
    qhT* qh = &context;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    qh_zero(qh, quiet);
    char options[] = "qhull Qt";
    const int failed = qh_new_qhull(qh, 3, count, coordinates.data(), False, options, nullptr,
                                    quiet);
    bool built = false;
    if (failed == 0) {
        std::map<int, unsigned int> index; // qhull point id -> hull point index
        facetT* facet;
        FORALLfacets
        {
            unsigned int corners[3];
            int n = 0;
            vertexT* vertex;
            vertexT** vertexp;
            FOREACHvertex_(facet->vertices)
            {
                if (n < 3) {
                    const int id = qh_pointid(qh, vertex->point);
                    auto inserted = index.emplace(id, static_cast<unsigned int>(index.size()));
                    if (inserted.second) {
                        for (int a = 0; a < 3; ++a) {
                            geometry.points.push_back(vertex->point[a]);
                        }
                    }
                    corners[n] = inserted.first->second;
                }
                ++n;
            }
            if (n != 3) {
                continue;
            }
            // Corners counter-clockwise seen from outside (along the facet's normal).
            const dReal* p0 = &geometry.points[3 * corners[0]];
            const dReal* p1 = &geometry.points[3 * corners[1]];
            const dReal* p2 = &geometry.points[3 * corners[2]];
            const dReal u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const dReal v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const dReal c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                u[0] * v[1] - u[1] * v[0]};
            if (c[0] * facet->normal[0] + c[1] * facet->normal[1] + c[2] * facet->normal[2] <
                0.0) {
                std::swap(corners[1], corners[2]);
            }
            geometry.polygons.push_back(3);
            geometry.polygons.insert(geometry.polygons.end(), corners, corners + 3);
            for (int a = 0; a < 3; ++a) {
                geometry.planes.push_back(facet->normal[a]);
            }
            geometry.planes.push_back(-facet->offset);
        }
        built = !geometry.planes.empty();
    }
    if (built) {
        // ODE's convex shape needs its origin inside: the hull is kept about the middle of its
        // points, and the models place it that far from their own origin.
        const std::size_t n = geometry.points.size() / 3;
        for (int a = 0; a < 3; ++a) {
            dReal sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                sum += geometry.points[3 * i + a];
            }
            geometry.centre[a] = sum / dReal(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (int a = 0; a < 3; ++a) {
                geometry.points[3 * i + a] -= geometry.centre[a];
            }
        }
        for (std::size_t i = 0; i + 3 < geometry.planes.size(); i += 4) {
            const dReal* normal = &geometry.planes[i];
            geometry.planes[i + 3] -= normal[0] * geometry.centre[0] +
                                      normal[1] * geometry.centre[1] +
                                      normal[2] * geometry.centre[2];
        }
    }
    qh_freeqhull(qh, !qh_ALL);
    int longCount = 0;
    int longBytes = 0;
    qh_memfreeshort(qh, &longCount, &longBytes);
    if (quiet != nullptr) {
        std::fclose(quiet);
    }
    return built;
}

} // namespace KarmaKit

namespace {

// A hull in the world: its corners and its face planes (outward normal n, n.x <= d inside).
struct WorldHull {
    std::vector<std::array<dReal, 3>> corners;
    std::vector<std::array<dReal, 4>> planes;
};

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
    const std::vector<dReal>& points = model.geometry->points;
    hull.corners.resize(points.size() / 3);
    for (std::size_t i = 0; i < hull.corners.size(); ++i) {
        turn(&points[3 * i], hull.corners[i].data());
        for (int a = 0; a < 3; ++a) {
            hull.corners[i][a] += c[a];
        }
    }
    const std::vector<dReal>& planes = model.geometry->planes;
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
                 int most)
{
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
