/*
 * Builds a convex shape for a geometry from a point cloud. Every coordinate is first checked
 * against WorldLimit. qhull then computes the triangulated hull, and each three-cornered facet
 * adds its corners, one triangle and its plane to the geometry's points, polygons and planes. Once
 * the hull is built, it is shifted so the mean of its points sits at the origin, that shift is
 * kept in the centre, and qhull's memory is freed.
 */
#include "Karma/KitState.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <cstdio>
#include <map>

namespace KarmaKit {

bool BuildHull(_McdGeometry& geometry, const MeReal (*points)[3], int count)
{
    std::vector<coordT> coordinates;
    coordinates.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            // A single coordinate out of range rejects the whole cloud before qhull runs, so
            // nothing has been added to the geometry.
            if (!Within(WorldLimit, {points[i][a]})) {
                return false;
            }
            coordinates.push_back(points[i][a]);
        }
    }
    qhT context;
    qhT* qh = &context;
    // qhull's messages go to this stream and are discarded.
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
                    // A point met for the first time takes the next index and appends its
                    // coordinates once. For example, facets (7,2,9) then (2,9,4) give indices
                    // 0,1,2 then 1,2,3.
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
                // Only the first three vertices are indexed, and facets with any other count are
                // dropped.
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
                // Swapping two corners reverses the winding, so the cross product points along
                // qhull's outward normal.
                std::swap(corners[1], corners[2]);
            }
            geometry.polygons.push_back(3);
            geometry.polygons.insert(geometry.polygons.end(), corners, corners + 3);
            for (int a = 0; a < 3; ++a) {
                // Each plane is four values: the normal, then the distance. qhull's offset
                // satisfies n·x + offset = 0 on the plane, so the distance is -offset.
                geometry.planes.push_back(facet->normal[a]);
            }
            geometry.planes.push_back(-facet->offset);
        }
        // The hull counts only if at least one triangle was kept.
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
            // This is the mean of the hull's vertices, not of all input points. For example,
            // (0,0,0), (2,0,0), (0,2,0) and (0,0,2) give a centre of (0.5,0.5,0.5).
            geometry.centre[a] = sum / dReal(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (int a = 0; a < 3; ++a) {
                geometry.points[3 * i + a] -= geometry.centre[a];
            }
        }
        for (std::size_t i = 0; i + 3 < geometry.planes.size(); i += 4) {
            const dReal* normal = &geometry.planes[i];
            // Moving the points by -centre changes each distance by -n·centre. For example, normal
            // (1,0,0), distance 2 and centre x 0.5 give 1.5.
            geometry.planes[i + 3] -= normal[0] * geometry.centre[0] +
                                      normal[1] * geometry.centre[1] +
                                      normal[2] * geometry.centre[2];
        }
    }
    // qhull's long and short memory are both released whether or not the hull was built.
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
