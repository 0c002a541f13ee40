// The contact of a ball with a convex hull: at the hull's point nearest the ball's centre,
// pushing the ball straight away from it. ODE's test answers a ball over a hull's edge or corner
// with the planes of the faces that meet there, as if each face went on past the edge: a ball
// lying across a crate's edge then rests on a flat top and against an upright wall, and is held
// past the edge it should roll off, pushing whatever lies on its other side along the floor.

#include "Karma/KitState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Point = std::array<dReal, 3>;

dReal Dot(const Point& a, const Point& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Point Minus(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point Plus(const Point& a, const Point& b, dReal s)
{
    return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}

// The point of the triangle abc nearest p, by the region of the triangle p lies over.
Point NearestOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c)
{
    const Point ab = Minus(b, a);
    const Point ac = Minus(c, a);
    const Point ap = Minus(p, a);
    const dReal d1 = Dot(ab, ap);
    const dReal d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const Point bp = Minus(p, b);
    const dReal d3 = Dot(ab, bp);
    const dReal d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    const dReal vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return Plus(a, ab, d1 / (d1 - d3));
    }
    const Point cp = Minus(p, c);
    const dReal d5 = Dot(ab, cp);
    const dReal d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const dReal vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return Plus(a, ac, d2 / (d2 - d6));
    }
    const dReal va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return Plus(b, Minus(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const dReal sum = va + vb + vc;
    if (!(std::fabs(sum) > 0.0)) {
        return a; // a triangle without area
    }
    return Plus(Plus(a, ab, vb / sum), ac, vc / sum);
}

// The ball's centre in the hull's own frame.
Point InHullFrame(dGeomID hull, const dReal* world)
{
    const dReal* c = dGeomGetPosition(hull);
    const dReal* r = dGeomGetRotation(hull);
    const Point d = {world[0] - c[0], world[1] - c[1], world[2] - c[2]};
    return {r[0] * d[0] + r[4] * d[1] + r[8] * d[2], r[1] * d[0] + r[5] * d[1] + r[9] * d[2],
            r[2] * d[0] + r[6] * d[1] + r[10] * d[2]};
}

void ToWorld(dGeomID hull, const Point& local, bool direction, dReal* world)
{
    const dReal* c = dGeomGetPosition(hull);
    const dReal* r = dGeomGetRotation(hull);
    for (int i = 0; i < 3; ++i) {
        world[i] = (direction ? 0.0 : c[i]) + r[4 * i] * local[0] + r[4 * i + 1] * local[1] +
                   r[4 * i + 2] * local[2];
    }
}

} // namespace

namespace KarmaKit {

int BallHullContact(const _McdModel& hull, const _McdModel& ball, dContactGeom& found)
{
    const _McdGeometry& g = *hull.geometry;
    const dReal radius = dGeomSphereGetRadius(ball.geom);
    if (g.planes.empty() || g.polygons.empty() || !(radius > 0.0)) {
        return 0;
    }
    const Point centre = InHullFrame(hull.geom, dGeomGetPosition(ball.geom));
    if (!std::isfinite(Dot(centre, centre))) {
        return 0;
    }
    // How far the centre lies outside the face planes: past none, it is inside the hull and
    // leaves by the nearest face.
    dReal outside = -1e30;
    std::size_t face = 0;
    for (std::size_t k = 0; k + 3 < g.planes.size(); k += 4) {
        const dReal d = g.planes[k] * centre[0] + g.planes[k + 1] * centre[1] +
                        g.planes[k + 2] * centre[2] - g.planes[k + 3];
        if (d > outside) {
            outside = d;
            face = k;
        }
    }
    Point nearest;
    Point away;
    dReal depth;
    if (outside >= radius) {
        return 0;
    }
    if (outside <= 0.0) {
        away = {g.planes[face], g.planes[face + 1], g.planes[face + 2]};
        nearest = Plus(centre, away, -outside);
        depth = radius - outside;
    } else {
        dReal closest = 1e30;
        const std::vector<dReal>& p = g.points;
        for (std::size_t i = 0; i + 3 < g.polygons.size(); i += 4) {
            const auto corner = [&](std::size_t k) {
                const std::size_t at = 3 * static_cast<std::size_t>(g.polygons[i + k]);
                return Point{p[at], p[at + 1], p[at + 2]};
            };
            const Point q = NearestOnTriangle(centre, corner(1), corner(2), corner(3));
            const Point gap = Minus(centre, q);
            const dReal distance = Dot(gap, gap);
            if (distance < closest) {
                closest = distance;
                nearest = q;
            }
        }
        const dReal distance = std::sqrt(closest);
        if (!(distance < radius)) {
            return 0;
        }
        if (distance > 1e-9) {
            away = Minus(centre, nearest);
            for (dReal& a : away) {
                a /= distance;
            }
        } else {
            away = {g.planes[face], g.planes[face + 1], g.planes[face + 2]};
        }
        depth = radius - distance;
    }
    found = dContactGeom{};
    ToWorld(hull.geom, nearest, false, found.pos);
    ToWorld(hull.geom, away, true, found.normal);
    found.depth = depth;
    found.g1 = ball.geom;
    found.g2 = hull.geom;
    found.side1 = found.side2 = -1;
    return 1;
}

} // namespace KarmaKit
