#include "Orrel/Art/Triangulate.h"

namespace Vl::Orrel::Art {

namespace {
// A corner must turn by at least this much (twice its area) to be cut.
constexpr float MinimumEarArea = 1e-10f;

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
    const float a = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    const float b = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    const float c = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return a >= 0.0f && b >= 0.0f && c >= 0.0f;
}

bool IsEar(const MeshPolygon& polygon, int u, int v, int w, int count,
           const std::vector<int>& order)
{
    const auto& a = polygon[size_t(order[size_t(u)])].position;
    const auto& b = polygon[size_t(order[size_t(v)])].position;
    const auto& c = polygon[size_t(order[size_t(w)])].position;
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < MinimumEarArea) {
        return false;
    }
    for (int p = 0; p < count; ++p) {
        if (p == u || p == v || p == w) {
            continue;
        }
        const auto& point = polygon[size_t(order[size_t(p)])].position;
        if (InsideTriangle(a.x, a.y, b.x, b.y, c.x, c.y, point.x, point.y)) {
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
