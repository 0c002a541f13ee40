#include "Orrel/Art/Triangulate.h"

#include <cmath>

namespace Vl::Orrel::Art {

namespace {
// A corner must turn counter-clockwise by at least this much, as the sine of the angle between
// its two sides, to be cut: collinear corners are left for later, and the test is the same for a
// polygon of any size or fineness (a 5 cm disc of thousands of points as for a large one).
constexpr double MinimumEarTurn = 1e-9;

bool SamePosition(const MeshPolygon& polygon, int a, int b)
{
    const auto& p = polygon[size_t(a)].position;
    const auto& q = polygon[size_t(b)].position;
    return p.x == q.x && p.y == q.y && p.z == q.z;
}
} // namespace

float PolygonArea(const MeshPolygon& polygon)
{
    const int n = int(polygon.size());
    float area = 0.0f;
    for (int p = n - 1, i = 0; i < n; p = i++) {
        const auto& a = polygon[size_t(p)].position;
        const auto& b = polygon[size_t(i)].position;
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

bool InsideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px,
                    float py)
{
    // In double: the products of float differences are then exact enough that a point just
    // outside a fine sliver is not taken as inside it.
    const double a = (double(cx) - bx) * (double(py) - by) - (double(cy) - by) * (double(px) - bx);
    const double b = (double(ax) - cx) * (double(py) - cy) - (double(ay) - cy) * (double(px) - cx);
    const double c = (double(bx) - ax) * (double(py) - ay) - (double(by) - ay) * (double(px) - ax);
    return a >= 0.0 && b >= 0.0 && c >= 0.0;
}

bool IsEar(const MeshPolygon& polygon, int u, int v, int w, int count,
           const std::vector<int>& order)
{
    const auto& a = polygon[size_t(order[size_t(u)])].position;
    const auto& b = polygon[size_t(order[size_t(v)])].position;
    const auto& c = polygon[size_t(order[size_t(w)])].position;
    const double abx = double(b.x) - a.x;
    const double aby = double(b.y) - a.y;
    const double acx = double(c.x) - a.x;
    const double acy = double(c.y) - a.y;
    const double turn = abx * acy - aby * acx;
    if (!(turn > MinimumEarTurn * std::hypot(abx, aby) * std::hypot(acx, acy))) {
        return false;
    }
    for (int p = 0; p < count; ++p) {
        if (p == u || p == v || p == w) {
            continue;
        }
        const auto& point = polygon[size_t(order[size_t(p)])].position;
        if (!InsideTriangle(a.x, a.y, b.x, b.y, c.x, c.y, point.x, point.y)) {
            continue;
        }
        // A corner at the same place as one of the ear's (the two ends of the bridge by which a
        // hole joins its outline) touches the ear without lying in it.
        const bool corner = (point.x == a.x && point.y == a.y) ||
                            (point.x == b.x && point.y == b.y) || (point.x == c.x && point.y == c.y);
        if (!corner) {
            return false;
        }
    }
    return true;
}

bool TriangulatePolygon(const MeshPolygon& polygon, std::vector<MeshTriangle>& out)
{
    // A corner given twice in a row (also the last as the first) is taken once: its copy would
    // lie on every ear cut at it, so that no ear is found and the rest of the face is lost.
    std::vector<int> corners;
    for (int i = 0; i < int(polygon.size()); ++i) {
        if (corners.empty() || !SamePosition(polygon, corners.back(), i)) {
            corners.push_back(i);
        }
    }
    while (corners.size() > 1 && SamePosition(polygon, corners.back(), corners.front())) {
        corners.pop_back();
    }
    const int n = int(corners.size());
    if (n < 3) {
        return false;
    }
    std::vector<int> order(size_t(n), 0);
    const bool counterClockwise = PolygonArea(polygon) > 0.0f;
    for (int i = 0; i < n; ++i) {
        order[size_t(i)] = corners[size_t(counterClockwise ? i : n - 1 - i)];
    }
    int remaining = n;
    int attempts = 2 * remaining;
    int v = remaining - 1;
    while (remaining > 2) {
        if (attempts <= 0) {
            return false;
        }
        --attempts;
        int u = v;
        if (u >= remaining) {
            u = 0;
        }
        v = u + 1;
        if (v >= remaining) {
            v = 0;
        }
        int w = v + 1;
        if (w >= remaining) {
            w = 0;
        }
        if (IsEar(polygon, u, v, w, remaining, order)) {
            out.push_back({polygon[size_t(order[size_t(u)])], polygon[size_t(order[size_t(v)])],
                           polygon[size_t(order[size_t(w)])]});
            order.erase(order.begin() + v);
            --remaining;
            attempts = 2 * remaining;
        }
    }
    return true;
}

} // namespace Vl::Orrel::Art
