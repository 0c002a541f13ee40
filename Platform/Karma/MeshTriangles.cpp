// A triangle list's triangles in the world, and the search for those near a body.

#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>

namespace {

using KarmaKit::MeshInWorld;
using KarmaKit::OverEdge;
using KarmaKit::WorldTriangle;
using Point = std::array<dReal, 3>;

// The most cells along each axis of the grid, and the most cell entries a triangle has on
// average: a mesh of many long triangles gets a coarser grid rather than a huge one.
constexpr int MostColumns = 256;
constexpr std::size_t EntriesPerTriangle = 8;

Point Minus(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point CrossOf(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

using KarmaKit::Along;

// The cell of a place along grid axis k, within the grid.
int CellOf(const MeshInWorld& w, int k, dReal value)
{
    const dReal at = std::floor((value - w.low[w.axes[k]]) / w.cell[k]);
    if (!(at > 0.0)) {
        return 0;
    }
    return at >= w.columns[k] - 1 ? w.columns[k] - 1 : static_cast<int>(at);
}

// How many cell entries the triangles make with `columns` cells along each grid axis.
std::size_t EntriesFor(MeshInWorld& w, int columns)
{
    for (int k = 0; k < 2; ++k) {
        const dReal extent = w.high[w.axes[k]] - w.low[w.axes[k]];
        w.columns[k] = extent > 0.0 ? columns : 1;
        w.cell[k] = extent > 0.0 ? extent / columns : 1.0;
    }
    std::size_t entries = 0;
    for (const WorldTriangle& t : w.triangles) {
        std::size_t span = 1;
        for (int k = 0; k < 2; ++k) {
            const int a = w.axes[k];
            span *= static_cast<std::size_t>(CellOf(w, k, t.high[a]) - CellOf(w, k, t.low[a]) + 1);
        }
        entries += span;
    }
    return entries;
}

// The grid over the triangles: the two axes along which their box is widest, as many cells
// along each as the square root of the triangle count, fewer when the triangles would fill
// too many.
void BuildGrid(MeshInWorld& w)
{
    std::fill(w.low, w.low + 3, 1e300);
    std::fill(w.high, w.high + 3, -1e300);
    for (const WorldTriangle& t : w.triangles) {
        for (int a = 0; a < 3; ++a) {
            w.low[a] = std::min(w.low[a], t.low[a]);
            w.high[a] = std::max(w.high[a], t.high[a]);
        }
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&w](int a, int b) {
        return w.high[a] - w.low[a] > w.high[b] - w.low[b] || (w.high[a] - w.low[a] ==
                                                              w.high[b] - w.low[b] && a < b);
    });
    w.axes[0] = std::min(order[0], order[1]);
    w.axes[1] = std::max(order[0], order[1]);
    int columns = std::min(
        MostColumns, std::max(1, static_cast<int>(std::ceil(std::sqrt(double(w.triangles.size()))))));
    while (columns > 1 && EntriesFor(w, columns) > EntriesPerTriangle * w.triangles.size()) {
        columns /= 2;
    }
    EntriesFor(w, columns);
    w.cells.assign(static_cast<std::size_t>(w.columns[0]) * static_cast<std::size_t>(w.columns[1]), {});
    w.roughCells.assign(w.cells.size(), {});
    const int a0 = w.axes[0];
    const int a1 = w.axes[1];
    for (std::size_t i = 0; i < w.triangles.size(); ++i) {
        const WorldTriangle& t = w.triangles[i];
        const bool rough = !(t.flat[0] && t.flat[1] && t.flat[2]);
        for (int c = CellOf(w, 0, t.low[a0]); c <= CellOf(w, 0, t.high[a0]); ++c) {
            for (int r = CellOf(w, 1, t.low[a1]); r <= CellOf(w, 1, t.high[a1]); ++r) {
                const std::size_t cell =
                    static_cast<std::size_t>(c) * static_cast<std::size_t>(w.columns[1]) +
                    static_cast<std::size_t>(r);
                w.cells[cell].push_back(static_cast<std::uint32_t>(i));
                if (rough) {
                    w.roughCells[cell].push_back(static_cast<std::uint32_t>(i));
                }
            }
        }
        if (rough) {
            w.rough.push_back(static_cast<std::uint32_t>(i));
        }
        w.steepest = std::max(w.steepest, std::hypot(t.normal[static_cast<std::size_t>(a0)],
                                                     t.normal[static_cast<std::size_t>(a1)]));
    }
    w.met.assign(w.triangles.size(), 0);
    w.search = 0;
    w.boxes.resize(w.triangles.size());
    for (std::size_t i = 0; i < w.triangles.size(); ++i) {
        const WorldTriangle& t = w.triangles[i];
        w.boxes[i] = {t.low[0], t.low[1], t.low[2], t.high[0], t.high[1], t.high[2]};
    }
}

// Marks the corners that lie inside a flat stretch of the mesh: every triangle meeting there
// faces the same way, and their far sides close a fan round the corner, each met by two of them
// (a corner on the mesh's rim, at a hole or on a fold is not flat). Numbers the distinct corners;
// answers how many there are.
std::uint32_t MarkFlatCorners(std::vector<WorldTriangle>& triangles)
{
    std::uint32_t vertices = 0;
    // Within about 0.01 degree: a plane made of float corners still counts as one.
    constexpr dReal SameWay = 1.0 - 1e-8;
    std::vector<std::pair<Point, std::uint32_t>> corners;
    corners.reserve(3 * triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            corners.emplace_back(triangles[i].corners[k], static_cast<std::uint32_t>(3 * i) + k);
        }
    }
    std::sort(corners.begin(), corners.end());
    std::vector<std::pair<Point, int>> far;
    for (std::size_t first = 0; first < corners.size();) {
        std::size_t end = first;
        while (end < corners.size() && corners[end].first == corners[first].first) {
            ++end;
        }
        const WorldTriangle& one = triangles[corners[first].second / 3];
        bool flat = end - first >= 3;
        far.clear();
        for (std::size_t c = first; c < end && flat; ++c) {
            const WorldTriangle& t = triangles[corners[c].second / 3];
            const std::uint32_t k = corners[c].second % 3;
            flat = Along(t.normal.data(), one.normal.data()) > SameWay;
            for (const std::uint32_t other : {(k + 1) % 3, (k + 2) % 3}) {
                const auto seen = std::find_if(far.begin(), far.end(), [&](const auto& f) {
                    return f.first == t.corners[other];
                });
                if (seen == far.end()) {
                    far.emplace_back(t.corners[other], 1);
                } else {
                    ++seen->second;
                }
            }
        }
        flat = flat && std::all_of(far.begin(), far.end(), [](const auto& f) {
                   return f.second == 2;
               });
        for (std::size_t c = first; c < end; ++c) {
            triangles[corners[c].second / 3].flat[corners[c].second % 3] = flat;
            triangles[corners[c].second / 3].vertex[corners[c].second % 3] = vertices;
        }
        ++vertices;
        first = end;
    }
    return vertices;
}

// The mesh's triangles in the world, turned and moved with its geom; made again only when its
// pose or its triangles changed.
const MeshInWorld& InWorld(const _McdModel& mesh)
{
    const dReal* c = dGeomGetPosition(mesh.geom);
    const dReal* r = dGeomGetRotation(mesh.geom);
    dReal pose[15];
    std::copy(c, c + 3, pose);
    std::copy(r, r + 12, pose + 3);
    MeshInWorld& w = mesh.inWorld;
    if (w.built && std::equal(pose, pose + 15, w.pose)) {
        return w;
    }
    w = MeshInWorld();
    w.built = true;
    std::copy(pose, pose + 15, w.pose);
    const std::vector<dReal>& v = mesh.meshVertices;
    for (std::size_t i = 0; i + 8 < v.size(); i += 9) {
        WorldTriangle t;
        t.index = static_cast<std::uint32_t>(i / 9);
        for (int k = 0; k < 3; ++k) {
            const dReal* p = &v[i + 3 * static_cast<std::size_t>(k)];
            for (int a = 0; a < 3; ++a) {
                t.corners[k][static_cast<std::size_t>(a)] =
                    c[a] + r[4 * a] * p[0] + r[4 * a + 1] * p[1] + r[4 * a + 2] * p[2];
            }
        }
        t.normal = CrossOf(Minus(t.corners[1], t.corners[0]), Minus(t.corners[2], t.corners[0]));
        const dReal length = std::sqrt(Along(t.normal.data(), t.normal.data()));
        if (!(length > 1e-12)) {
            continue; // no surface to push on
        }
        for (dReal& n : t.normal) {
            n /= length;
        }
        t.offset = Along(t.normal.data(), t.corners[0].data());
        for (std::size_t a = 0; a < 3; ++a) {
            t.low[a] = std::min({t.corners[0][a], t.corners[1][a], t.corners[2][a]});
            t.high[a] = std::max({t.corners[0][a], t.corners[1][a], t.corners[2][a]});
        }
        for (std::size_t k = 0; k < 3; ++k) {
            t.inward[k] = CrossOf(t.normal, Minus(t.corners[(k + 1) % 3], t.corners[k]));
            t.edge[k] = std::sqrt(Along(t.inward[k].data(), t.inward[k].data()));
            t.flat[k] = false;
        }
        w.triangles.push_back(t);
    }
    w.vertices = MarkFlatCorners(w.triangles);
    w.vertexMet.assign(w.vertices, 0);
    BuildGrid(w);
    for (const WorldTriangle& t : w.triangles) {
        // A point counts as over a triangle up to OverEdge outside each of its edges: at its
        // sharpest corner that reaches OverEdge / sin(half the corner's angle) beyond it.
        for (std::size_t k = 0; k < 3; ++k) {
            const Point out = Minus(t.corners[(k + 1) % 3], t.corners[k]);
            const Point in = Minus(t.corners[(k + 2) % 3], t.corners[k]);
            const dReal lengths = Along(out.data(), out.data()) * Along(in.data(), in.data());
            const dReal cosine = Along(out.data(), in.data()) / std::sqrt(lengths);
            const dReal halfSine = std::sqrt(std::max(dReal(0), (1 - cosine) / 2));
            w.beyond = std::max(w.beyond, halfSine > 1e-6 ? 1.01 * OverEdge / halfSine : 1e300);
        }
    }
    std::vector<dReal> shortest;
    for (const WorldTriangle& t : w.triangles) {
        dReal least = INFINITY;
        for (std::size_t k = 0; k < 3; ++k) {
            const Point side = Minus(t.corners[(k + 1) % 3], t.corners[k]);
            least = std::min(least, std::sqrt(Along(side.data(), side.data())));
        }
        shortest.push_back(least);
    }
    if (!shortest.empty()) {
        std::nth_element(shortest.begin(), shortest.begin() + shortest.size() / 2, shortest.end());
        w.size = shortest[shortest.size() / 2];
    }
    return w;
}

} // namespace

namespace KarmaKit {

const MeshInWorld& TrianglesOf(const _McdModel& mesh)
{
    return InWorld(mesh);
}

std::uint32_t NextVertexSearch(const _McdModel& mesh)
{
    MeshInWorld& w = mesh.inWorld;
    if (++w.vertexSearch == 0) {
        std::fill(w.vertexMet.begin(), w.vertexMet.end(), 0);
        w.vertexSearch = 1;
    }
    return w.vertexSearch;
}

dReal TriangleSize(const _McdModel& mesh)
{
    return InWorld(mesh).size;
}

void TrianglesNear(const MeshInWorld& w, const dReal lowest[3], const dReal highest[3],
                   bool rough, std::vector<const WorldTriangle*>& near)
{
    near.clear();
    const auto meets = [lowest, highest](const dReal* low, const dReal* high) {
        for (int a = 0; a < 3; ++a) {
            if (high[a] < lowest[a] || low[a] > highest[a]) {
                return false;
            }
        }
        return true;
    };
    if (w.triangles.empty() || !meets(w.low, w.high)) {
        return;
    }
    const int a0 = w.axes[0];
    const int a1 = w.axes[1];
    const int columnFrom = CellOf(w, 0, lowest[a0]);
    const int columnTo = CellOf(w, 0, highest[a0]);
    const int rowFrom = CellOf(w, 1, lowest[a1]);
    const int rowTo = CellOf(w, 1, highest[a1]);
    const std::size_t cells = static_cast<std::size_t>(columnTo - columnFrom + 1) *
                              static_cast<std::size_t>(rowTo - rowFrom + 1);
    if (rough && cells > w.rough.size()) {
        // A large body over a fine floor of few rough triangles (its rim): those are fewer
        // than the cells under the body.
        for (std::uint32_t i : w.rough) {
            if (meets(w.triangles[i].low, w.triangles[i].high)) {
                near.push_back(&w.triangles[i]);
            }
        }
        return;
    }
    const std::vector<std::vector<std::uint32_t>>& grid = rough ? w.roughCells : w.cells;
    const auto cellAt = [&w, &grid](int c, int r) -> const std::vector<std::uint32_t>& {
        return grid[static_cast<std::size_t>(c) * static_cast<std::size_t>(w.columns[1]) +
                    static_cast<std::size_t>(r)];
    };
    if (cells == 1) {
        // One cell lists each of its triangles once, in the order of the list.
        for (std::uint32_t i : cellAt(columnFrom, rowFrom)) {
            if (meets(w.triangles[i].low, w.triangles[i].high)) {
                near.push_back(&w.triangles[i]);
            }
        }
        return;
    }
    // Each search takes two marks: one for a triangle met, the next for one met and near.
    w.search += 2;
    if (w.search < 2) {
        std::fill(w.met.begin(), w.met.end(), 0);
        w.search = 2;
    }
    const std::uint32_t met = w.search;
    const std::uint32_t meetsBox = w.search + 1;
    std::uint32_t first = static_cast<std::uint32_t>(w.triangles.size());
    std::uint32_t last = 0;
    for (int c = columnFrom; c <= columnTo; ++c) {
        for (int r = rowFrom; r <= rowTo; ++r) {
            for (std::uint32_t i : cellAt(c, r)) {
                if (w.met[i] == met || w.met[i] == meetsBox) {
                    continue;
                }
                w.met[i] = met;
                if (meets(&w.boxes[i][0], &w.boxes[i][3])) {
                    w.met[i] = meetsBox;
                    first = std::min(first, i);
                    last = std::max(last, i);
                    near.push_back(&w.triangles[i]);
                }
            }
        }
    }
    // In the order of the list, as a walk through all of them finds them. A large body over a
    // fine mesh meets many thousands, lying close together in the list: they are read off
    // their marks rather than sorted.
    if (near.size() > 64 && last - first < 16 * near.size()) {
        near.clear();
        for (std::uint32_t i = first; i <= last; ++i) {
            if (w.met[i] == meetsBox) {
                near.push_back(&w.triangles[i]);
            }
        }
    } else {
        std::sort(near.begin(), near.end());
    }
}

std::vector<const WorldTriangle*> TrianglesNear(const _McdModel& mesh, const dReal lowest[3],
                                                const dReal highest[3], bool rough)
{
    std::vector<const WorldTriangle*> near;
    TrianglesNear(TrianglesOf(mesh), lowest, highest, rough, near);
    return near;
}

} // namespace KarmaKit
