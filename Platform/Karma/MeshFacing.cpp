// The side bodies meet a mesh's triangles from, and ODE's contacts of a ball or a cylinder with
// a mesh met from either side.

#include "Karma/KitState.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = std::array<dReal, 3>;

// How far a body may reach through a triangle's plane when the triangle first comes near and
// still meet it from the side it lies on: a body resting on a floor, or pressed into it. A body
// reaching further through on both sides was set into the mesh.
constexpr dReal ThroughFromBehind = 0.02;
// A triangle whose normal lies this close to upright or to straight down (within 60 degrees of
// level) can hold a body up: a floor, met from above by a body set into it.
constexpr dReal FloorLike = 0.5;

using KarmaKit::Along;

// The triangles a collision of the mesh meets from behind (their indices in the mesh's ODE data,
// sorted), and whether the mesh being collided is the one wound the other way: what the ODE
// triangle callback lets through.
const std::vector<std::uint32_t>* fromBehind = nullptr;
bool collidingBack = false;

int MetFromThisSide(dGeomID, dGeomID, int triangle)
{
    const bool behind = std::binary_search(fromBehind->begin(), fromBehind->end(),
                                           static_cast<std::uint32_t>(triangle));
    return behind == collidingBack ? 1 : 0;
}

// The mesh's triangles wound the other way, at the mesh's pose; made when first asked for.
dGeomID BackGeom(_McdModel& mesh)
{
    if (mesh.backGeom == nullptr) {
        std::vector<dTriIndex>& indices = mesh.meshIndices;
        std::vector<dTriIndex> back(indices.size());
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            back[i] = indices[i];
            back[i + 1] = indices[i + 2];
            back[i + 2] = indices[i + 1];
        }
        // ODE keeps a pointer to the indices: they live in the model beside the front ones.
        mesh.backIndices = std::move(back);
        mesh.backData = KarmaKit::MeshData(mesh.meshVertices, mesh.backIndices);
        mesh.backGeom = dCreateTriMesh(nullptr, mesh.backData, &MetFromThisSide, nullptr, nullptr);
        dGeomSetData(mesh.backGeom, &mesh);
    }
    dGeomSetPosition(mesh.backGeom, dGeomGetPosition(mesh.geom)[0],
                     dGeomGetPosition(mesh.geom)[1], dGeomGetPosition(mesh.geom)[2]);
    dGeomSetRotation(mesh.backGeom, dGeomGetRotation(mesh.geom));
    return mesh.backGeom;
}

// The key of a body's model and a mesh's in the space's record of sides.
std::pair<McdModelID, McdModelID> Key(const _McdModel& body, const _McdModel& mesh)
{
    return {const_cast<McdModelID>(&body), const_cast<McdModelID>(&mesh)};
}

} // namespace

namespace KarmaKit {

MeshFacing::MeshFacing(const _McdModel& body, const _McdModel& mesh) : body_(body), mesh_(mesh)
{
    // Where the body's centre was at the step's start: the time of impact tries the body at
    // places along its path, and the side it meets a triangle from is the side it came from.
    const dReal* c = dGeomGetPosition(body.geom);
    std::copy(c, c + 3, centre_);
    if (body.body != nullptr && body.body->id != nullptr) {
        const dReal* v = dBodyGetLinearVel(body.body->id);
        std::copy(v, v + 3, velocity_);
        const MeReal* pose = body.body->pose;
        const MeReal* com = body.body->centerOfMass;
        const dReal* now = dBodyGetPosition(body.body->id);
        for (int a = 0; a < 3; ++a) {
            const dReal before = pose[12 + a] + pose[a] * com[0] + pose[4 + a] * com[1] +
                                 pose[8 + a] * com[2];
            centre_[a] -= now[a] - before;
        }
    }
    McdSpace* space = body.space != nullptr ? body.space : mesh.space;
    if (space == nullptr) {
        return;
    }
    if (space->universe != nullptr) {
        Upwards(space->universe->world, up_);
    }
    step_ = space->step;
    stepLength_ = space->stepLength;
    if (body.body != nullptr && body.body->id != nullptr) {
        // Its velocity over the step, a force applied for the step counted in: a crate flung at
        // a ceiling reaches through it from behind as far as the force throws it in the step.
        dReal pull[3];
        ForcePull(body.body, pull);
        for (int a = 0; a < 3; ++a) {
            velocity_[a] += pull[a] * stepLength_;
        }
    }
    const auto found = space->meshSides.find(Key(body, mesh));
    if (found == space->meshSides.end()) {
        return;
    }
    MeshSides& kept = found->second;
    const std::vector<WorldTriangle>& triangles = Triangles().triangles;
    if (kept.triangles != triangles.data() || kept.count != triangles.size()) {
        // The mesh's triangles changed: what was near before is not known any more.
        kept.sides.clear();
    }
    if (kept.step != step_) {
        // Those not near the body in the last step are no longer near.
        for (auto it = kept.sides.begin(); it != kept.sides.end();) {
            it = it->second.step + 1 < step_ ? kept.sides.erase(it) : std::next(it);
        }
        kept.step = step_;
    }
    kept_ = &kept;
}

const MeshInWorld& MeshFacing::Triangles() const
{
    if (triangles_ == nullptr) {
        triangles_ = &TrianglesOf(mesh_);
    }
    return *triangles_;
}

dReal MeshFacing::Reach(const dReal* normal) const
{
    if (body_.geometry->type == McdTypeSphere) {
        return body_.geometry->dimensions[0];
    }
    if (corners_.empty()) {
        corners_ = HullCorners(body_);
    }
    dReal most = 0.0;
    for (const auto& p : corners_) {
        most = std::max(most, Along(normal, p.data()) - Along(normal, centre_));
    }
    return most;
}

dReal MeshFacing::ReachComingIn(const dReal* normal) const
{
    const dReal reach = Reach(normal);
    const dReal back = Along(normal, velocity_) * stepLength_;
    const dReal* w = body_.body != nullptr && body_.body->id != nullptr
                         ? dBodyGetAngularVel(body_.body->id)
                         : nullptr;
    if (body_.geometry->type == McdTypeSphere || w == nullptr ||
        (w[0] == 0.0 && w[1] == 0.0 && w[2] == 0.0)) {
        return std::min(reach, reach - back);
    }
    // Each corner, now or where its path brought it from a step ago, and its turn when that
    // brought it in: a crate spinning as it falls swings a corner through a floor's plane faster
    // than its centre comes.
    const dReal* c = dBodyGetPosition(body_.body->id);
    dReal most = -INFINITY;
    for (const auto& p : corners_) {
        const dReal r[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const dReal turn[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2],
                               w[0] * r[1] - w[1] * r[0]};
        const dReal now = Along(normal, p.data());
        const dReal before = now - back - std::max(Along(normal, turn) * stepLength_, 0.0);
        most = std::max(most, std::min(now, before));
    }
    return most - Along(normal, centre_);
}

bool MeshFacing::PlainlyInFront(const WorldTriangle& t) const
{
    // As Of's first test.
    const dReal ahead = Along(t.normal.data(), centre_) - t.offset;
    const bool facesDown = Along(t.normal.data(), up_) < -FloorLike;
    return ahead > 0.0 && kept_ == nullptr && !facesDown;
}

int MeshFacing::Of(const WorldTriangle& t, bool* into)
{
    if (into != nullptr) {
        *into = false;
    }
    const dReal ahead = Along(t.normal.data(), centre_) - t.offset;
    // A floor wound face down: a body below it may have been set into it from above.
    const bool facesDown = Along(t.normal.data(), up_) < -FloorLike;
    if (ahead > 0.0 && kept_ == nullptr && !facesDown) {
        // In front, as nearly every body is, with nothing kept: nothing to look up.
        return 1;
    }
    const std::vector<WorldTriangle>& triangles = Triangles().triangles;
    const auto index = static_cast<std::uint32_t>(&t - triangles.data());
    if (kept_ != nullptr) {
        const auto found = kept_->sides.find(index);
        if (found != kept_->sides.end()) {
            found->second.step = step_;
            if (into != nullptr) {
                *into = found->second.into;
            }
            return found->second.side;
        }
    }
    if (ahead > 0.0 && !facesDown) {
        // In front: nothing to keep.
        return 1;
    }
    // In the plane of a triangle it meets already: from the same side. A log sunk a little into
    // the back of a fine floor mesh as it landed met the next triangles it slid onto from the
    // front, and fell through.
    bool inPlaneInto = false;
    const int inPlane = SideInThePlaneOf(t, ahead, inPlaneInto);
    if (inPlane != 0) {
        Keep(index, inPlane, inPlaneInto);
        if (into != nullptr) {
            *into = inPlaneInto;
        }
        return inPlane;
    }
    // From behind when it reaches no further through the plane than a body resting there, now
    // or a step ago along its velocity and its turn (it came through the plane from behind in
    // the step). Set into the triangle when it reaches further through on both sides than it
    // could have come in the last step, moving and turning as it does now: a body thrown or
    // tumbling into a mesh came from where it was, whichever side that was.
    const dReal* n = t.normal.data();
    const dReal back[3] = {-n[0], -n[1], -n[2]};
    const bool fromBehind = ahead + ReachComingIn(n) <= ThroughFromBehind;
    const dReal moved = Moved();
    const bool behind = ahead <= 0.0 && fromBehind;
    const bool setInto = !behind && ahead - Reach(back) + moved < -ThroughFromBehind &&
                         ahead + Reach(n) - moved > ThroughFromBehind;
    int side = 1;
    bool upwards = false;
    // Its centre came through the plane from the front in the last step, along its velocity:
    // a body thinner than a resting body's reach through a triangle (a plate of 1 cm) sunk past
    // its middle. It meets the triangle from the front, its centre past it, and is pushed back
    // out the way it came; taken as met from behind, it was pushed on through the floor.
    const bool cameThrough = behind && ahead - Along(n, velocity_) * stepLength_ > 0.0;
    if (cameThrough) {
        upwards = true;
    } else if (behind) {
        side = FromBehind(t, ahead);
    } else if (setInto) {
        side = SetInto(t, ahead, upwards);
    }
    if (into != nullptr) {
        *into = upwards;
    }
    Keep(index, side, upwards);
    return side;
}

int MeshFacing::SideInThePlaneOf(const WorldTriangle& t, dReal ahead, bool& into) const
{
    if (kept_ == nullptr) {
        return 0;
    }
    // Within a centimetre and about 2.5 degrees of its plane.
    constexpr dReal SamePlane = 0.01;
    constexpr dReal SameWay = 0.999;
    const std::vector<WorldTriangle>& triangles = Triangles().triangles;
    for (const auto& [index, kept] : kept_->sides) {
        const WorldTriangle& other = triangles[index];
        if (Along(other.normal.data(), t.normal.data()) > SameWay &&
            std::fabs(Along(other.normal.data(), centre_) - other.offset - ahead) < SamePlane) {
            into = kept.into;
            return kept.side;
        }
    }
    return 0;
}

void MeshFacing::Keep(std::uint32_t index, int side, bool upwards)
{
    McdSpace* space = body_.space != nullptr ? body_.space : mesh_.space;
    if (space != nullptr) {
        if (kept_ == nullptr) {
            const std::vector<WorldTriangle>& triangles = Triangles().triangles;
            MeshSides& kept = space->meshSides[Key(body_, mesh_)];
            kept.triangles = triangles.data();
            kept.count = triangles.size();
            kept.step = step_;
            kept_ = &kept;
        }
        kept_->sides[index] = {static_cast<signed char>(side), step_, upwards};
    }
}

dReal MeshFacing::Moved() const
{
    if (moved_ < 0.0) {
        dReal turning = 0.0;
        if (body_.body != nullptr && body_.body->id != nullptr &&
            body_.geometry->type != McdTypeSphere) {
            const dReal* w = dBodyGetAngularVel(body_.body->id);
            const dReal* c = dGeomGetPosition(body_.geom);
            dReal farthest = 0.0;
            if (corners_.empty()) {
                corners_ = HullCorners(body_);
            }
            for (const auto& p : corners_) {
                farthest = std::max(farthest, std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]));
            }
            turning = std::hypot(w[0], w[1], w[2]) * farthest;
        }
        const dReal speed = std::hypot(velocity_[0], velocity_[1], velocity_[2]);
        moved_ = (speed + turning) * stepLength_;
    }
    return moved_;
}

int MeshFacing::SetInto(const WorldTriangle& t, dReal ahead, bool& upwards)
{
    const dReal rise = Along(t.normal.data(), up_);
    const bool floorLike = rise > FloorLike || rise < -FloorLike;
    // Its centre under the floor: in front of a floor facing down, or behind one facing up.
    upwards = floorLike && (ahead > 0.0) == (rise < 0.0) && !MeshBeneath();
    if (upwards) {
        // Nothing of the mesh beneath it, as under a floor (not a room's ceiling): it leaves
        // upwards, as out of a slab's top, whichever way the floor winds.
        return rise > 0.0 ? 1 : -1;
    }
    return ahead > 0.0 ? 1 : FromBehind(t, ahead);
}

bool MeshFacing::MeshBeneath() const
{
    // Down from the body's centre past the mesh's box.
    const MeshInWorld& w = Triangles();
    dReal length = 0.0;
    for (int k = 0; k < 3; ++k) {
        const dReal farther = std::max(std::fabs(centre_[k] - w.low[k]),
                                       std::fabs(centre_[k] - w.high[k]));
        length += farther * farther;
    }
    length = std::sqrt(length);
    dReal lowest[3];
    dReal highest[3];
    for (int k = 0; k < 3; ++k) {
        const dReal end = centre_[k] - up_[k] * length;
        lowest[k] = std::min(centre_[k], end);
        highest[k] = std::max(centre_[k], end);
    }
    for (const WorldTriangle* t : TrianglesNear(mesh_, lowest, highest)) {
        const dReal rise = Along(t->normal.data(), up_);
        if (std::fabs(rise) < 1e-9) {
            continue;
        }
        // How far below the centre the line through it crosses the triangle's plane.
        const dReal below = (Along(t->normal.data(), centre_) - t->offset) / rise;
        const Point at = {centre_[0] - below * up_[0], centre_[1] - below * up_[1],
                          centre_[2] - below * up_[2]};
        if (below > 0.0 && Over(*t, at)) {
            return true;
        }
    }
    return false;
}

int MeshFacing::FromBehind(const WorldTriangle& t, dReal ahead)
{
    // Behind where the body's centre stands over the triangle or the body meets no triangle near
    // it from the front: a crate on the top of a closed mesh box lies flush with the planes of
    // its sides, behind them, and meets the top. Behind, too, where the foot lies over another
    // triangle of its plane (a wall met beside the triangle its centre stands over), or where the
    // body stands in front of a triangle of its plane wound the other way: a ball rolling from a
    // cell facing up onto one facing down came from above both, and met the second from below
    // fell through it.
    const Point foot = {centre_[0] - ahead * t.normal[0], centre_[1] - ahead * t.normal[1],
                        centre_[2] - ahead * t.normal[2]};
    return Over(t, foot) || BehindThePlaneOf(t, ahead, foot.data()) || !MeetsAFront() ||
                   RisesBeforeTheFronts(t)
               ? -1
               : 1;
}

bool MeshFacing::BehindThePlaneOf(const WorldTriangle& t, dReal ahead, const dReal foot[3]) const
{
    // Within a centimetre and about 2.5 degrees of its plane, as SideInThePlaneOf.
    constexpr dReal SamePlane = 0.01;
    constexpr dReal SameWay = 0.999;
    const Point at = {foot[0], foot[1], foot[2]};
    for (const WorldTriangle* other : NearTheBody()) {
        const dReal way = Along(other->normal.data(), t.normal.data());
        const dReal otherAhead = Along(other->normal.data(), centre_) - other->offset;
        if (way > SameWay && std::fabs(otherAhead - ahead) < SamePlane && Over(*other, at)) {
            return true;
        }
        if (way < -SameWay && otherAhead > 0.0 && std::fabs(otherAhead + ahead) < SamePlane) {
            return true;
        }
    }
    return false;
}

bool MeshFacing::RisesBeforeTheFronts(const WorldTriangle& t) const
{
    bool any = false;
    for (const WorldTriangle* front : NearTheBody()) {
        const dReal* n = front->normal.data();
        const dReal ahead = Along(n, centre_) - front->offset;
        if (!(ahead > 0.0 && ahead - Reach(n) <= ThroughFromBehind)) {
            continue;
        }
        dReal rise = -INFINITY;
        for (const auto& corner : t.corners) {
            rise = std::max(rise, Along(n, corner.data()) - front->offset);
        }
        if (rise <= ThroughFromBehind) {
            // Behind the face the body meets, as the sides of a closed box under a crate on
            // its top: reached only through that face.
            return false;
        }
        any = true;
    }
    return any;
}

const std::vector<const WorldTriangle*>& MeshFacing::NearTheBody() const
{
    if (!nearFound_) {
        dReal box[6];
        dGeomGetAABB(body_.geom, box);
        const dReal lowest[3] = {box[0], box[2], box[4]};
        const dReal highest[3] = {box[1], box[3], box[5]};
        near_ = TrianglesNear(mesh_, lowest, highest);
        nearFound_ = true;
    }
    return near_;
}

bool MeshFacing::MeetsAFront()
{
    if (meetsAFront_ == 0) {
        meetsAFront_ = -1;
        for (const WorldTriangle* t : NearTheBody()) {
            const dReal ahead = Along(t->normal.data(), centre_) - t->offset;
            if (ahead > 0.0 && ahead - Reach(t->normal.data()) <= ThroughFromBehind) {
                meetsAFront_ = 1;
                break;
            }
        }
    }
    return meetsAFront_ > 0;
}

void Upwards(const MdtWorld& world, dVector3 up)
{
    dWorldGetGravity(world.id, up);
    const dReal length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (int a = 0; a < 3; ++a) {
        up[a] = length > 0.0 && std::isfinite(length) ? -up[a] / length : 0.0;
    }
}

int MeshCollide(const _McdModel& body, const _McdModel& mesh, int most, dContactGeom* found)
{
    // Each triangle near the body is met from the side the body came from, whatever the
    // triangles it already touches: a wall of the floor's own mesh facing away from a body
    // rolling on the floor is met from behind. Met from the front all over, the body meets the
    // mesh as ODE has it.
    dReal box[6];
    dGeomGetAABB(body.geom, box);
    const dReal lowest[3] = {box[0], box[2], box[4]};
    const dReal highest[3] = {box[1], box[3], box[5]};
    const std::vector<const WorldTriangle*> near = TrianglesNear(mesh, lowest, highest);
    if (near.empty()) {
        // ODE's mesh tests meet only triangles the body reaches into or touches, each of which
        // lies within the body's box: with none there, there is nothing to find. The searches
        // for a body's first touch ask this of bodies a hair above the floor again and again.
        return 0;
    }
    MeshFacing facing(body, mesh);
    std::vector<std::uint32_t> behind;
    for (const WorldTriangle* t : near) {
        if (facing.Of(*t) < 0) {
            behind.push_back(t->index);
        }
    }
    if (behind.empty()) {
        return dCollide(body.geom, mesh.geom, most, found, sizeof(dContactGeom));
    }
    std::sort(behind.begin(), behind.end());
    fromBehind = &behind;
    collidingBack = false;
    dGeomTriMeshSetCallback(mesh.geom, &MetFromThisSide);
    int count = dCollide(body.geom, mesh.geom, most, found, sizeof(dContactGeom));
    dGeomTriMeshSetCallback(mesh.geom, nullptr);
    if (count < most) {
        collidingBack = true;
        const dGeomID back = BackGeom(const_cast<_McdModel&>(mesh));
        const int more = dCollide(body.geom, back, most - count, found + count,
                                  sizeof(dContactGeom));
        for (int i = count; i < count + more; ++i) {
            found[i].g2 = mesh.geom;
        }
        count += more;
    }
    fromBehind = nullptr;
    return count;
}

int SunkBallContacts(const _McdModel& ball, const _McdModel& mesh, int most,
                     dContactGeom* found)
{
    const dReal radius = ball.geometry->dimensions[0];
    const dReal* c = dGeomGetPosition(ball.geom);
    const dReal lowest[3] = {c[0] - radius, c[1] - radius, c[2] - radius};
    const dReal highest[3] = {c[0] + radius, c[1] + radius, c[2] + radius};
    MeshFacing facing(ball, mesh);
    int count = 0;
    for (const WorldTriangle* t : TrianglesNear(mesh, lowest, highest)) {
        const dReal side = facing.Of(*t);
        const Point n = {side * t->normal[0], side * t->normal[1], side * t->normal[2]};
        const dReal ahead = Along(n.data(), c) - side * t->offset;
        const Point foot = {c[0] - ahead * n[0], c[1] - ahead * n[1], c[2] - ahead * n[2]};
        if (count == most || !(ahead < radius && ahead > -radius) || !Over(*t, foot)) {
            continue;
        }
        dContactGeom& contact = found[count++];
        contact = dContactGeom{};
        std::copy(foot.begin(), foot.end(), contact.pos);
        std::copy(n.begin(), n.end(), contact.normal);
        contact.depth = radius - ahead;
        contact.g1 = ball.geom;
        contact.g2 = mesh.geom;
        contact.side1 = contact.side2 = -1;
    }
    return count;
}

} // namespace KarmaKit
