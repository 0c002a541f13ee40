// Contacts kept across steps. ODE's colliders for convex hulls and for boxes against cylinders
// answer one point per step: a box resting on a hull then stands on a single point, rocks, and
// walks off. Each step the contacts found are completed by the earlier ones that still touch,
// followed on both models as they move, up to a manifold of four points.

#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>

namespace {

// Found contacts from this many on form a manifold of their own.
constexpr int EnoughFound = 3;
constexpr std::size_t MostHeld = 4;
// A kept contact goes once its two points slide this far apart along the surface, part this
// far, or lie this close to a contact found now.
constexpr dReal Slid = 0.02;
constexpr dReal Parted = 0.01;
// A box or a hull on an uneven stretch of a triangle list is met at each of its corners that
// touches, every step: a point kept from an earlier step parted from the mesh further than this
// touches no more. On a floor mesh a few millimetres uneven a small crate rocking as it settled
// kept the points of the side it had lifted, and came to rest propped up on them, tilted, a
// centimetre above the floor. (Over a flat stretch a heap of bodies settles as it did with them.)
constexpr dReal PartedFromAMesh = 0.002;
constexpr dReal Near = 0.05;
// A kept contact stays only while its normal turned by less than about 11 degrees.
constexpr dReal SameNormal = 0.98;

using KarmaKit::Along;

dReal Distance(const dReal* a, const dReal* b)
{
    const dReal d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Along(d, d));
}

// World point of a point in the geom's frame, and back.
void ToWorld(dGeomID geom, const dReal* local, dReal* world)
{
    const dReal* c = dGeomGetPosition(geom);
    const dReal* r = dGeomGetRotation(geom);
    for (int i = 0; i < 3; ++i) {
        world[i] = c[i] + r[4 * i] * local[0] + r[4 * i + 1] * local[1] + r[4 * i + 2] * local[2];
    }
}

void ToLocal(dGeomID geom, const dReal* world, dReal* local)
{
    const dReal* c = dGeomGetPosition(geom);
    const dReal* r = dGeomGetRotation(geom);
    const dReal d[3] = {world[0] - c[0], world[1] - c[1], world[2] - c[2]};
    for (int i = 0; i < 3; ++i) {
        local[i] = r[i] * d[0] + r[4 + i] * d[1] + r[8 + i] * d[2];
    }
}

// Whether the pair is a box or a hull on a triangle list that is not flat round the point: a
// corner of a triangle there is no part of a flat stretch.
bool OverUnevenMesh(const _McdModelPair& pair, const dReal* point)
{
    const McdGeometryType first = pair.model1->geometry->type;
    if ((first != McdTypeBox && first != McdTypeConvexMesh) ||
        pair.model2->geometry->type != McdTypeTriangleList) {
        return false;
    }
    const dReal lowest[3] = {point[0] - Parted, point[1] - Parted, point[2] - Parted};
    const dReal highest[3] = {point[0] + Parted, point[1] + Parted, point[2] + Parted};
    return !KarmaKit::TrianglesNear(*pair.model2, lowest, highest, true).empty();
}

// Where a kept contact stands now; false when it no longer holds.
bool Renewed(const _McdModelPair& pair, const HeldContact& held, const dContactGeom& fresh,
             dContactGeom& renewed)
{
    if (Along(held.normal, fresh.normal) < SameNormal) {
        return false;
    }
    dReal a[3];
    dReal b[3];
    ToWorld(pair.model1->geom, held.onFirst, a);
    ToWorld(pair.model2->geom, held.onSecond, b);
    const dReal gap[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const dReal depth = Along(gap, fresh.normal);
    const dReal along[3] = {gap[0] - depth * fresh.normal[0], gap[1] - depth * fresh.normal[1],
                            gap[2] - depth * fresh.normal[2]};
    if (depth < -Parted || std::sqrt(Along(along, along)) > Slid || !std::isfinite(depth) ||
        (depth < -PartedFromAMesh && OverUnevenMesh(pair, b))) {
        return false;
    }
    renewed = fresh;
    std::copy(a, a + 3, renewed.pos);
    renewed.depth = std::max(depth, dReal(0));
    renewed.side1 = renewed.side2 = -1;
    return true;
}

// The contacts found, then the kept ones that spread the manifold most, up to four.
std::vector<dContactGeom> Spread(std::vector<dContactGeom> chosen,
                                 std::vector<dContactGeom> candidates)
{
    while (chosen.size() < MostHeld && !candidates.empty()) {
        auto farthest = candidates.end();
        dReal best = -1.0;
        for (auto c = candidates.begin(); c != candidates.end(); ++c) {
            dReal nearest = 1e30;
            for (const dContactGeom& k : chosen) {
                nearest = std::min(nearest, Distance(c->pos, k.pos));
            }
            if (nearest > best) {
                best = nearest;
                farthest = c;
            }
        }
        if (best < Near) {
            break;
        }
        chosen.push_back(*farthest);
        candidates.erase(farthest);
    }
    return chosen;
}

} // namespace

namespace KarmaKit {

std::vector<dContactGeom> HoldContacts(McdSpace& space, const _McdModelPair& pair,
                                       const dContactGeom* found, int count, bool frictionByForce)
{
    std::vector<dContactGeom> contacts(found, found + std::max(count, 0));
    const auto key = std::make_pair(pair.model1, pair.model2);
    // A ball on a floor mesh or on a fixed box touches it where each step finds it: a point
    // kept from an earlier step lies behind the ball once it rolls. On a gentle slope of a
    // floor mesh it wedged a ball set down there so that it never rolled; on a slab it doubled
    // the rolling resistance of the box friction model, which holds each contact's roll alike,
    // and a ball rolled far less far on a slab than on a floor mesh. (A triangle list is always
    // the second model.)
    const auto fixedBox = [](const _McdModel& m) {
        return m.geometry->type == McdTypeBox && m.body == nullptr;
    };
    const bool ballOnFloor =
        (pair.model1->geometry->type == McdTypeSphere &&
         (pair.model2->geometry->type == McdTypeTriangleList || fixedBox(*pair.model2))) ||
        (fixedBox(*pair.model1) && pair.model2->geometry->type == McdTypeSphere);
    // The same for a log lying on its round on a floor, found touching it by both ends, under
    // friction that holds each contact's slip by a fixed force however lightly it touches: a
    // point kept from a step before lies on the log behind its lowest line, or on the floor
    // behind it, and braked a rolling log by that force (it rolled a fifth shorter on a mesh).
    // Friction by the normal force takes nothing from so light a touch.
    const auto logOnFloor = [&](const _McdModel& log, const _McdModel& floor) {
        return frictionByForce && log.geometry->type == McdTypeCylinder &&
               (floor.geometry->type == McdTypeTriangleList || fixedBox(floor)) && count >= 2 &&
               OnItsRound(log, contacts);
    };
    const bool rolling = ballOnFloor || logOnFloor(*pair.model1, *pair.model2) ||
                         logOnFloor(*pair.model2, *pair.model1);
    if (count <= 0 || count >= EnoughFound || rolling) {
        if (!space.held.empty()) {
            space.held.erase(key);
        }
        return contacts;
    }
    HeldContacts& held = space.held[key];
    std::vector<dContactGeom> kept;
    for (const HeldContact& h : held.contacts) {
        dContactGeom renewed;
        if (Renewed(pair, h, found[0], renewed)) {
            kept.push_back(renewed);
        }
    }
    contacts = Spread(std::move(contacts), std::move(kept));
    held.step = space.step;
    held.contacts.clear();
    for (const dContactGeom& c : contacts) {
        HeldContact h;
        const dReal onSecond[3] = {c.pos[0] + c.normal[0] * c.depth,
                                   c.pos[1] + c.normal[1] * c.depth,
                                   c.pos[2] + c.normal[2] * c.depth};
        ToLocal(pair.model1->geom, c.pos, h.onFirst);
        ToLocal(pair.model2->geom, onSecond, h.onSecond);
        std::copy(c.normal, c.normal + 3, h.normal);
        held.contacts.push_back(h);
    }
    return contacts;
}

void ForgetStaleContacts(McdSpace& space)
{
    for (auto it = space.held.begin(); it != space.held.end();) {
        it = it->second.step + 1 < space.step ? space.held.erase(it) : std::next(it);
    }
    for (auto it = space.meshSides.begin(); it != space.meshSides.end();) {
        it = it->second.step + 1 < space.step ? space.meshSides.erase(it) : std::next(it);
    }
}

void ForgetContacts(McdSpace& space, McdModelID model)
{
    for (auto it = space.held.begin(); it != space.held.end();) {
        const bool involved = it->first.first == model || it->first.second == model;
        it = involved ? space.held.erase(it) : std::next(it);
    }
    for (auto it = space.meshSides.begin(); it != space.meshSides.end();) {
        const bool involved = it->first.first == model || it->first.second == model;
        it = involved ? space.meshSides.erase(it) : std::next(it);
    }
}

} // namespace KarmaKit
