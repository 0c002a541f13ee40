#include "Karma/KitState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// Position, orientation and velocities finite, the position and velocities inside the world.
bool Sane(dBodyID id)
{
    const dReal* p = dBodyGetPosition(id);
    const dReal* q = dBodyGetQuaternion(id);
    const dReal* v = dBodyGetLinearVel(id);
    const dReal* w = dBodyGetAngularVel(id);
    return KarmaKit::Within(KarmaKit::WorldLimit, {p[0], p[1], p[2], v[0], v[1], v[2], w[0],
                                                   w[1], w[2]}) &&
           KarmaKit::Within(1.5, {q[0], q[1], q[2], q[3]});
}

// Puts a body back at the pose of its 16 floats (the pose before the step), at rest.
void Restore(MdtBody& body)
{
    dMatrix3 r;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            r[4 * row + column] = body.pose[4 * column + row];
        }
        r[4 * row + 3] = 0.0;
    }
    dBodySetRotation(body.id, r);
    body.PlaceFrameAt(body.pose[12], body.pose[13], body.pose[14]);
    dBodySetLinearVel(body.id, 0, 0, 0);
    dBodySetAngularVel(body.id, 0, 0, 0);
    dBodySetForce(body.id, 0, 0, 0);
    dBodySetTorque(body.id, 0, 0, 0);
}

void CopyOut(const dReal* v, MeVector3 out)
{
    out[0] = static_cast<MeReal>(v[0]);
    out[1] = static_cast<MeReal>(v[1]);
    out[2] = static_cast<MeReal>(v[2]);
}

// The point a share `t` (0 to 1) of the way from `a` to `b`.
void Between(const dReal* a, const dReal* b, dReal t, dReal* out)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
}

// The orientation a share `t` of the way from `a` to `b`, the shorter way round (the two
// normalised in between: a carry turns less than a quarter turn, where that stays close to an
// even turn).
void TurnBetween(const dReal* a, const dReal* b, dReal t, dReal* out)
{
    const dReal sign = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0.0 ? -1.0 : 1.0;
    dReal length = 0.0;
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] * (1.0 - t) + sign * b[i] * t;
        length += out[i] * out[i];
    }
    length = std::sqrt(length);
    for (int i = 0; i < 4; ++i) {
        out[i] /= length;
    }
}

// The angle of the turn from `a` to `b`, radians.
dReal TurnAngle(const dReal* a, const dReal* b)
{
    const dReal c = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    return 2.0 * std::acos(std::min(c, dReal(1)));
}

// The velocity and spin that carry each carried body from where it was to where its owner put
// it over the step.
void CarryOver(MdtWorld& world, MeReal step)
{
    for (auto& body : world.bodies) {
        if (!KarmaKit::Carried(*body)) {
            continue;
        }
        const dReal* p = dBodyGetPosition(body->id);
        const dReal* q = dBodyGetQuaternion(body->id);
        const dReal* f = body->carriedFromTurn;
        for (int a = 0; a < 3; ++a) {
            body->carryVelocity[a] = (p[a] - body->carriedFrom[a]) / step;
        }
        // The turn from the old orientation to the new, q * conjugate(f), its shorter way round.
        dReal turn[4] = {q[0] * f[0] + q[1] * f[1] + q[2] * f[2] + q[3] * f[3],
                         -q[0] * f[1] + q[1] * f[0] - q[2] * f[3] + q[3] * f[2],
                         -q[0] * f[2] + q[1] * f[3] + q[2] * f[0] - q[3] * f[1],
                         -q[0] * f[3] - q[1] * f[2] + q[2] * f[1] + q[3] * f[0]};
        if (turn[0] < 0.0) {
            for (dReal& t : turn) {
                t = -t;
            }
        }
        const dReal half = std::sqrt(turn[1] * turn[1] + turn[2] * turn[2] + turn[3] * turn[3]);
        const dReal angle = 2.0 * std::atan2(half, turn[0]);
        for (int a = 0; a < 3; ++a) {
            body->carrySpin[a] = half > 1e-12 ? turn[a + 1] / half * angle / step : 0.0;
        }
    }
}

// The carried bodies are let go after the step (or a step that moved nothing): a held one keeps
// the velocity and spin it was carried at, an enabled one its own, and the world moves those it
// moved before again.
void LetGo(MdtWorld& world, bool stepped)
{
    for (auto& body : world.bodies) {
        if (!body->carried) {
            continue;
        }
        if (stepped && body->sharesLeft > 0 && KarmaKit::Carried(*body)) {
            continue; // carried on in the shares of the step still to come
        }
        body->sharesLeft = 0;
        if (stepped && KarmaKit::Carried(*body)) {
            // A held body, driven by its owner, moves on at the pace it was driven when let go;
            // an enabled one the world moves keeps its own motion: the move only placed it.
            const dReal* v = body->carriedEnabled ? body->ownVelocity : body->carryVelocity;
            const dReal* w = body->carriedEnabled ? body->ownSpin : body->carrySpin;
            dBodySetLinearVel(body->id, v[0], v[1], v[2]);
            dBodySetAngularVel(body->id, w[0], w[1], w[2]);
        }
        body->carried = false;
        if (body->wakeAfterCarry && !body->disabledByOwner) {
            dBodyEnable(body->id);
        }
        body->wakeAfterCarry = false;
    }
}

// After the step: the contacts go, the clock goes on by the step, every pose is read back and
// every safe time is unlimited again.
void Finish(MdtWorld& world, MeReal step)
{
    dJointGroupEmpty(world.contacts);
    world.retired.clear();
    world.time += step;
    for (auto& body : world.bodies) {
        if (!Sane(body->id)) {
            // Thrown out of the world (or into numbers ODE cannot go on with): the body stays
            // where it was before the step, at rest.
            Restore(*body);
        }
        body->RefreshPose();
        body->safeTime = FLT_MAX;
    }
}

} // namespace

namespace KarmaKit {

dReal SizeOf(const MdtBody& body)
{
    dReal size = 0.0;
    for (dGeomID g = dBodyGetFirstGeom(body.id); g != nullptr; g = dBodyGetNextGeom(g)) {
        dReal box[6];
        dGeomGetAABB(g, box);
        for (int a = 0; a < 3; ++a) {
            size = std::max(size, box[2 * a + 1] - box[2 * a]);
        }
    }
    return size;
}

bool Carried(const MdtBody& body)
{
    if (!body.carried || body.retired || body.id == nullptr) {
        return false;
    }
    const dReal* p = dBodyGetPosition(body.id);
    const dReal* q = dBodyGetQuaternion(body.id);
    const dReal* f = body.carriedFromTurn;
    const dReal d[3] = {p[0] - body.carriedFrom[0], p[1] - body.carriedFrom[1],
                        p[2] - body.carriedFrom[2]};
    // The cosine of half the turn: above cos 45 degrees for a turn of less than a quarter.
    const dReal halfCosine = std::fabs(q[0] * f[0] + q[1] * f[1] + q[2] * f[2] + q[3] * f[3]);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= SizeOf(body) &&
           halfCosine >= std::sqrt(0.5);
}

std::vector<MdtBody*> TakeUpCarried(MdtWorld& world)
{
    std::vector<MdtBody*> carried;
    for (auto& body : world.bodies) {
        if (!Carried(*body) || dBodyIsEnabled(body->id)) {
            continue;
        }
        bool touches = false;
        for (int j = 0; j < dBodyGetNumJoints(body->id) && !touches; ++j) {
            const dJointID joint = dBodyGetJoint(body->id, j);
            for (int k = 0; k < 2; ++k) {
                const dBodyID other = dJointGetBody(joint, k);
                touches = touches || (other != nullptr && other != body->id &&
                                      dBodyIsEnabled(other) != 0);
            }
        }
        if (!touches) {
            continue;
        }
        const dReal* p = dBodyGetPosition(body->id);
        const dReal* q = dBodyGetQuaternion(body->id);
        for (int a = 0; a < 4; ++a) {
            body->carriedTo[a] = a < 3 ? p[a] : 0.0;
            body->carriedToTurn[a] = q[a];
        }
        dBodySetKinematic(body->id);
        dBodySetLinearVel(body->id, body->carryVelocity[0], body->carryVelocity[1],
                          body->carryVelocity[2]);
        dBodySetAngularVel(body->id, body->carrySpin[0], body->carrySpin[1], body->carrySpin[2]);
        dBodyEnable(body->id);
        carried.push_back(body.get());
    }
    return carried;
}

void PutDownCarried(const std::vector<MdtBody*>& carried)
{
    for (MdtBody* body : carried) {
        dBodyDisable(body->id);
        dBodySetDynamic(body->id);
        dBodySetQuaternion(body->id, body->carriedToTurn);
        dBodySetPosition(body->id, body->carriedTo[0], body->carriedTo[1], body->carriedTo[2]);
    }
}

} // namespace KarmaKit

void MdtBody::RefreshPose()
{
    const dReal* p = dBodyGetPosition(id);
    const dReal* r = dBodyGetRotation(id);
    // ODE rotates column vectors; the pose rotates row vectors, so it holds the transpose.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            pose[4 * row + column] = static_cast<MeReal>(r[4 * column + row]);
        }
        pose[4 * row + 3] = 0.0f;
    }
    // ODE's body origin is the centre of mass; the pose is the body's own frame, which lies
    // the centre-of-mass offset back from it.
    dVector3 c;
    dBodyVectorToWorld(id, centerOfMass[0], centerOfMass[1], centerOfMass[2], c);
    pose[12] = static_cast<MeReal>(p[0] - c[0]);
    pose[13] = static_cast<MeReal>(p[1] - c[1]);
    pose[14] = static_cast<MeReal>(p[2] - c[2]);
    pose[15] = 1.0f;
}

void MdtBody::PlaceFrameAt(dReal x, dReal y, dReal z)
{
    dVector3 c;
    dBodyVectorToWorld(id, centerOfMass[0], centerOfMass[1], centerOfMass[2], c);
    dBodySetPosition(id, x + c[0], y + c[1], z + c[2]);
}

void MdtWorldSetGravity(MdtWorldID world, MeReal x, MeReal y, MeReal z)
{
    if (KarmaKit::Within(KarmaKit::WorldLimit, {x, y, z})) {
        dWorldSetGravity(world->id, x, y, z);
    }
}

void MdtWorldGetGravity(MdtWorldID world, MeVector3 gravity)
{
    dVector3 g;
    dWorldGetGravity(world->id, g);
    CopyOut(g, gravity);
}

void MdtWorldSetAutoDisable(MdtWorldID world, MeBool on)
{
    dWorldSetAutoDisableFlag(world->id, on ? 1 : 0);
}

MeBool MdtWorldGetAutoDisable(MdtWorldID world)
{
    return dWorldGetAutoDisableFlag(world->id);
}

void MdtWorldStep(MdtWorldID world, MeReal step)
{
    // Not a number, negative or zero: nothing moves.
    if (!(step > 0.0f)) {
        dJointGroupEmpty(world->contacts);
        world->retired.clear();
        KarmaKit::ForgetStepNotes(*world);
        LetGo(*world, false);
        return;
    }
    CarryOver(*world, step);
    KarmaKit::HoldToLimits(*world, step);
    KarmaKit::StepIslands(*world, step);
    Finish(*world, step);
    LetGo(*world, true);
}

void MdtWorldStepKeepingForces(MdtWorldID world, MeReal step)
{
    // The step calls back into no owner's code, so the bodies it starts with are those it ends
    // with. ODE clears the gathered forces of the bodies it moves; a body it does not move keeps
    // its own, and gets the same back.
    struct Gathered {
        MdtBody* body;
        dVector3 force;
        dVector3 torque;
    };
    std::vector<Gathered> gathered;
    gathered.reserve(world->bodies.size());
    for (const auto& body : world->bodies) {
        Gathered g{body.get(), {}, {}};
        const dReal* f = dBodyGetForce(body->id);
        const dReal* t = dBodyGetTorque(body->id);
        std::copy(f, f + 3, g.force);
        std::copy(t, t + 3, g.torque);
        gathered.push_back(g);
    }
    MdtWorldStep(world, step);
    for (const Gathered& g : gathered) {
        dBodySetForce(g.body->id, g.force[0], g.force[1], g.force[2]);
        dBodySetTorque(g.body->id, g.torque[0], g.torque[1], g.torque[2]);
    }
}

int MdtWorldGetCarryParts(MdtWorldID world, int most)
{
    // A share of a move no larger than this part of the thinner body's thickness: the contacts
    // found at its end lie on the side it came from.
    constexpr dReal Share = 0.4;
    // Thinner than this counts as this thin: a body of a few millimetres does not cut a move into
    // thousands of shares.
    constexpr dReal Thinnest = 0.01;
    int parts = 1;
    for (const auto& body : world->bodies) {
        if (!KarmaKit::Carried(*body)) {
            continue;
        }
        const dReal* p = dBodyGetPosition(body->id);
        const dReal* q = dBodyGetQuaternion(body->id);
        const dReal* f = body->carriedFrom;
        const dReal back[3] = {f[0] - p[0], f[1] - p[1], f[2] - p[2]};
        const dReal reach = KarmaKit::SizeOf(*body) * TurnAngle(q, body->carriedFromTurn);
        const dReal travel =
            std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]) + reach;
        if (!(travel > 0.0)) {
            continue;
        }
        for (dGeomID g = dBodyGetFirstGeom(body->id); g != nullptr; g = dBodyGetNextGeom(g)) {
            // The box the geom sweeps on its way: where it is put, stretched back to where it
            // came from, and by how far its turn reaches.
            dReal swept[6];
            dGeomGetAABB(g, swept);
            for (int a = 0; a < 3; ++a) {
                swept[2 * a] += std::min(back[a], dReal(0)) - reach;
                swept[2 * a + 1] += std::max(back[a], dReal(0)) + reach;
            }
            const auto* own = static_cast<const _McdModel*>(dGeomGetData(g));
            for (const auto& other : world->bodies) {
                // Only a body the world moves is pushed ahead; a fixed or held one is passed
                // as its owner moves the carried one.
                if (other == body || other->retired || other->disabledByOwner ||
                    KarmaKit::Carried(*other)) {
                    continue;
                }
                for (dGeomID h = dBodyGetFirstGeom(other->id); h != nullptr;
                     h = dBodyGetNextGeom(h)) {
                    dReal box[6];
                    dGeomGetAABB(h, box);
                    const auto* met = static_cast<const _McdModel*>(dGeomGetData(h));
                    if (!KarmaKit::BoxesOverlap(swept, box) || met == nullptr || own == nullptr) {
                        continue;
                    }
                    const dReal thin = std::min(KarmaKit::ThicknessOf(*own, Thinnest),
                                                KarmaKit::ThicknessOf(*met, Thinnest));
                    const dReal shares = std::ceil(travel / (Share * thin));
                    if (shares >= static_cast<dReal>(most)) {
                        return std::max(most, 1);
                    }
                    parts = std::max(parts, static_cast<int>(shares));
                }
            }
        }
    }
    return parts;
}

void MdtWorldCarryShare(MdtWorldID world, int part, int parts)
{
    if (parts <= 1 || part < 0 || part >= parts) {
        return;
    }
    for (auto& body : world->bodies) {
        if (!KarmaKit::Carried(*body)) {
            continue;
        }
        if (part == 0) {
            // Where the owner put it is where the last share ends.
            const dReal* p = dBodyGetPosition(body->id);
            const dReal* q = dBodyGetQuaternion(body->id);
            for (int a = 0; a < 4; ++a) {
                body->carryStart[a] = body->carriedFrom[a];
                body->carryStartTurn[a] = body->carriedFromTurn[a];
                body->carryEnd[a] = a < 3 ? p[a] : 0.0;
                body->carryEndTurn[a] = q[a];
            }
        }
        const dReal from = static_cast<dReal>(part) / static_cast<dReal>(parts);
        const dReal to = static_cast<dReal>(part + 1) / static_cast<dReal>(parts);
        Between(body->carryStart, body->carryEnd, from, body->carriedFrom);
        TurnBetween(body->carryStartTurn, body->carryEndTurn, from, body->carriedFromTurn);
        dVector3 at;
        dQuaternion turn;
        Between(body->carryStart, body->carryEnd, to, at);
        TurnBetween(body->carryStartTurn, body->carryEndTurn, to, turn);
        dBodySetQuaternion(body->id, turn);
        dBodySetPosition(body->id, at[0], at[1], at[2]);
        body->RefreshPose();
        body->sharesLeft = parts - 1 - part;
    }
}

int MdtWorldGetBodyCount(MdtWorldID world)
{
    return static_cast<int>(world->bodies.size());
}

int MdtWorldGetBodyLimit(MdtWorldID world)
{
    return world->maxBodies;
}

MeReal MdtWorldGetTime(MdtWorldID world)
{
    return world->time;
}

MdtBodyID MdtBodyCreate(MdtWorldID world)
{
    if (world == nullptr || static_cast<int>(world->bodies.size()) >= world->maxBodies) {
        return nullptr;
    }
    auto body = std::make_unique<MdtBody>();
    body->id = dBodyCreate(world->id);
    body->world = world;
    body->safeTime = FLT_MAX;
    body->RefreshPose();
    world->bodies.push_back(std::move(body));
    return world->bodies.back().get();
}

void MdtBodyEnable(MdtBodyID body)
{
    body->disabledByOwner = false;
    if (body->carried) {
        // Carried for the coming step: woken after it.
        body->wakeAfterCarry = true;
        return;
    }
    dBodyEnable(body->id);
}

void MdtBodyDisable(MdtBodyID body)
{
    body->disabledByOwner = true;
    body->wakeAfterCarry = false;
    dBodyDisable(body->id);
    // A force lasts one step: what was added for a step the body now sits out is dropped, not
    // kept for when it is enabled again.
    dBodySetForce(body->id, 0, 0, 0);
    dBodySetTorque(body->id, 0, 0, 0);
}

MeBool MdtBodyIsEnabled(MdtBodyID body)
{
    return dBodyIsEnabled(body->id);
}

void MdtBodyCarryTo(MdtBodyID body, const MeVector3 position, MeReal w, MeReal x, MeReal y,
                    MeReal z)
{
    if (!KarmaKit::Within(KarmaKit::WorldLimit, {position[0], position[1], position[2]})) {
        return;
    }
    if (!body->carried) {
        const dReal* p = dBodyGetPosition(body->id);
        const dReal* q = dBodyGetQuaternion(body->id);
        for (int a = 0; a < 4; ++a) {
            body->carriedFrom[a] = a < 3 ? p[a] : 0.0;
            body->carriedFromTurn[a] = q[a];
        }
        body->carried = true;
        body->sharesLeft = 0;
        body->carriedEnabled = dBodyIsEnabled(body->id) != 0;
        const dReal* v = dBodyGetLinearVel(body->id);
        const dReal* w = dBodyGetAngularVel(body->id);
        for (int a = 0; a < 3; ++a) {
            body->ownVelocity[a] = v[a];
            body->ownSpin[a] = w[a];
        }
        // Held by its owner for the step: the world steps it with the bodies it meets only, as
        // one it does not move (Islands.cpp), and wakes it again afterwards.
        body->wakeAfterCarry = dBodyIsEnabled(body->id) != 0;
        dBodyDisable(body->id);
    }
    MdtBodySetQuaternion(body, w, x, y, z);
    MdtBodySetPosition(body, position[0], position[1], position[2]);
    if (!KarmaKit::Carried(*body)) {
        // A jump: the body is only placed, and the world moves it in the step as before.
        body->carried = false;
        if (body->wakeAfterCarry) {
            dBodyEnable(body->id);
        }
        body->wakeAfterCarry = false;
    }
}

void MdtBodySetPosition(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (!KarmaKit::Within(KarmaKit::WorldLimit, {x, y, z})) {
        return;
    }
    body->PlaceFrameAt(x, y, z);
    body->RefreshPose();
}

void MdtBodyGetPosition(MdtBodyID body, MeVector3 position)
{
    position[0] = body->pose[12];
    position[1] = body->pose[13];
    position[2] = body->pose[14];
}

void MdtBodySetQuaternion(MdtBodyID body, MeReal w, MeReal x, MeReal y, MeReal z)
{
    dQuaternion q = {w, x, y, z};
    const dReal length = dSqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(length > 0.0) || !std::isfinite(length)) {
        // No orientation in it: the identity.
        q[0] = 1.0;
        q[1] = q[2] = q[3] = 0.0;
    }
    // Turned about the body's own origin, not about its centre of mass.
    const dReal x0 = body->pose[12];
    const dReal y0 = body->pose[13];
    const dReal z0 = body->pose[14];
    dBodySetQuaternion(body->id, q);
    body->PlaceFrameAt(x0, y0, z0);
    body->RefreshPose();
}

MeReal* MdtBodyGetTransformPtr(MdtBodyID body)
{
    return body->pose;
}

void MdtBodySetMass(MdtBodyID body, MeReal mass)
{
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        return;
    }
    dMass m;
    dBodyGetMass(body->id, &m);
    dMassAdjust(&m, mass);
    dBodySetMass(body->id, &m);
}

MeReal MdtBodyGetMass(MdtBodyID body)
{
    dMass m;
    dBodyGetMass(body->id, &m);
    return static_cast<MeReal>(m.mass);
}

void MdtBodySetCenterOfMassRelativePosition(MdtBodyID body, const MeVector3 offset)
{
    if (!KarmaKit::Within(KarmaKit::WorldLimit, {offset[0], offset[1], offset[2]})) {
        return;
    }
    // ODE keeps the centre of mass at the body's origin: the body moves to the new centre, and
    // its geoms move back by as much, so the shapes and the body's frame stay where they are.
    dReal shift[3];
    for (int a = 0; a < 3; ++a) {
        shift[a] = offset[a] - body->centerOfMass[a];
        body->centerOfMass[a] = offset[a];
    }
    for (dGeomID g = dBodyGetFirstGeom(body->id); g != nullptr; g = dBodyGetNextGeom(g)) {
        const dReal* at = dGeomGetOffsetPosition(g);
        dGeomSetOffsetPosition(g, at[0] - shift[0], at[1] - shift[1], at[2] - shift[2]);
    }
    body->PlaceFrameAt(body->pose[12], body->pose[13], body->pose[14]);
    body->RefreshPose();
}

void MdtBodyGetCenterOfMassRelativePosition(MdtBodyID body, MeVector3 offset)
{
    offset[0] = body->centerOfMass[0];
    offset[1] = body->centerOfMass[1];
    offset[2] = body->centerOfMass[2];
}

// A body its owner disabled takes no force: the world does not move it, and a force kept until
// it is enabled again would all be given at once.
void MdtBodyAddForce(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (!body->disabledByOwner && KarmaKit::Within(KarmaKit::ForceLimit, {x, y, z})) {
        dBodyAddForce(body->id, x, y, z);
    }
}

void MdtBodyAddTorque(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (!body->disabledByOwner && KarmaKit::Within(KarmaKit::ForceLimit, {x, y, z})) {
        dBodyAddTorque(body->id, x, y, z);
    }
}

void MdtBodyGetForce(MdtBodyID body, MeVector3 force)
{
    CopyOut(dBodyGetForce(body->id), force);
}

void MdtBodyGetTorque(MdtBodyID body, MeVector3 torque)
{
    CopyOut(dBodyGetTorque(body->id), torque);
}

void MdtBodyResetForces(MdtBodyID body)
{
    dBodySetForce(body->id, 0, 0, 0);
    dBodySetTorque(body->id, 0, 0, 0);
}

void MdtBodyGetLinearVelocity(MdtBodyID body, MeVector3 velocity)
{
    CopyOut(dBodyGetLinearVel(body->id), velocity);
}

void MdtBodySetLinearVelocity(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (KarmaKit::Within(KarmaKit::WorldLimit, {x, y, z})) {
        dBodySetLinearVel(body->id, x, y, z);
    }
}

void MdtBodyGetAngularVelocity(MdtBodyID body, MeVector3 velocity)
{
    CopyOut(dBodyGetAngularVel(body->id), velocity);
}

void MdtBodySetAngularVelocity(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (KarmaKit::Within(KarmaKit::WorldLimit, {x, y, z})) {
        dBodySetAngularVel(body->id, x, y, z);
    }
}

MeReal MdtBodyGetSafeTime(MdtBodyID body)
{
    return body->safeTime;
}

void MdtBodySetSafeTime(MdtBodyID body, MeReal time)
{
    body->safeTime = time;
}

int MdtContactGroupGetCount(MdtContactGroupID group)
{
    return group == nullptr ? 0 : static_cast<int>(group->contacts.size());
}

void MdtBodyDestroy(MdtBodyID body)
{
    if (body == nullptr) {
        return;
    }
    if (body->retired) {
        return;
    }
    // The ODE body goes now (its contacts of this step with it); the record stays until the
    // step ends, since a body may be destroyed from a callback of the step while its pairs and
    // contact groups still point at it.
    MdtWorld* world = body->world;
    dBodyDestroy(body->id);
    body->id = nullptr;
    body->retired = true;
    auto& bodies = world->bodies;
    const auto held = std::find_if(bodies.begin(), bodies.end(),
                                   [body](const auto& b) { return b.get() == body; });
    if (held != bodies.end()) {
        world->retired.push_back(std::move(*held));
        bodies.erase(held);
    }
}
