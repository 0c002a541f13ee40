#include "Karma/KitState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The shortest step the world takes, however small the safe times.
constexpr MeReal MinimumStep = 1e-4f;

// One solver step of the enabled bodies. The iterative solver always gives an answer, where
// the exact one can fail on the redundant contacts of a stack and leave them unsolved.
void SolveStep(MdtWorld& world, MeReal time)
{
    // The solver takes its constraints in an order shuffled by ODE's process-wide generator:
    // seeded the same way every step, a world moves the same whatever ran before it.
    dRandSetSeed(0);
    dWorldQuickStep(world.id, time);
}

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
    dBodySetPosition(body.id, body.pose[12], body.pose[13], body.pose[14]);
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

// The world's bodies joined by this step's contacts: the island index of each body.
std::vector<std::size_t> Islands(const MdtWorld& world)
{
    const std::size_t n = world.bodies.size();
    std::map<dBodyID, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) {
        index[world.bodies[i]->id] = i;
    }
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) {
        parent[i] = i;
    }
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i) {
            i = parent[i] = parent[parent[i]];
        }
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const dBodyID id = world.bodies[i]->id;
        for (int j = 0; j < dBodyGetNumJoints(id); ++j) {
            const dJointID joint = dBodyGetJoint(id, j);
            for (int k = 0; k < 2; ++k) {
                const auto other = index.find(dJointGetBody(joint, k));
                if (other != index.end()) {
                    parent[root(other->second)] = root(i);
                }
            }
        }
    }
    std::vector<std::size_t> islands(n);
    for (std::size_t i = 0; i < n; ++i) {
        islands[i] = root(i);
    }
    return islands;
}

// The time each body is advanced by: the smallest safe time in its island, never more than the
// step and never less than the kit's shortest step.
std::vector<MeReal> IslandTimes(const MdtWorld& world, MeReal step)
{
    const std::vector<std::size_t> islands = Islands(world);
    std::vector<MeReal> smallest(islands.size(), step);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        MeReal& s = smallest[islands[i]];
        s = std::min(s, world.bodies[i]->safeTime);
    }
    const MeReal shortest = std::min(step, MinimumStep);
    std::vector<MeReal> times(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        times[i] = std::max(smallest[islands[i]], shortest);
    }
    return times;
}

// After the step: the contacts go, the clock goes on by the step, every pose is read back and
// every safe time is unlimited again.
void Finish(MdtWorld& world, MeReal step)
{
    dJointGroupEmpty(world.contacts);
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

// Islands held back to different times are stepped apart: each time in turn with only the
// bodies of its islands enabled. Bodies disabled before stay so, and so do those ODE switches
// off as resting.
void StepIslandsApart(MdtWorld& world, const std::vector<MeReal>& times,
                      const std::vector<MeReal>& distinct)
{
    const std::size_t n = world.bodies.size();
    std::vector<bool> enabled(n);
    for (std::size_t i = 0; i < n; ++i) {
        enabled[i] = dBodyIsEnabled(world.bodies[i]->id) != 0;
    }
    std::vector<bool> rested(n, false);
    for (MeReal t : distinct) {
        for (std::size_t i = 0; i < n; ++i) {
            const dBodyID id = world.bodies[i]->id;
            (enabled[i] && times[i] == t) ? dBodyEnable(id) : dBodyDisable(id);
        }
        SolveStep(world, t);
        for (std::size_t i = 0; i < n; ++i) {
            if (enabled[i] && times[i] == t && !dBodyIsEnabled(world.bodies[i]->id)) {
                rested[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const dBodyID id = world.bodies[i]->id;
        (enabled[i] && !rested[i]) ? dBodyEnable(id) : dBodyDisable(id);
    }
}

} // namespace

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
    pose[12] = static_cast<MeReal>(p[0]);
    pose[13] = static_cast<MeReal>(p[1]);
    pose[14] = static_cast<MeReal>(p[2]);
    pose[15] = 1.0f;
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
        return;
    }
    const bool held = std::any_of(world->bodies.begin(), world->bodies.end(),
                                  [step](const auto& body) { return body->safeTime < step; });
    if (!held) {
        // Nothing is held back (the common case): one step of the whole world.
        SolveStep(*world, step);
        Finish(*world, step);
        return;
    }
    const std::vector<MeReal> times = IslandTimes(*world, step);
    std::vector<MeReal> distinct = times;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() <= 1) {
        // Every island takes the same time (the common case): one step of the whole world.
        SolveStep(*world, distinct.empty() ? step : distinct.front());
    } else {
        StepIslandsApart(*world, times, distinct);
    }
    Finish(*world, step);
}

int MdtWorldGetBodyCount(MdtWorldID world)
{
    return static_cast<int>(world->bodies.size());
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
    dBodyEnable(body->id);
}

void MdtBodyDisable(MdtBodyID body)
{
    dBodyDisable(body->id);
}

MeBool MdtBodyIsEnabled(MdtBodyID body)
{
    return dBodyIsEnabled(body->id);
}

void MdtBodySetPosition(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (!KarmaKit::Within(KarmaKit::WorldLimit, {x, y, z})) {
        return;
    }
    dBodySetPosition(body->id, x, y, z);
    body->RefreshPose();
}

void MdtBodyGetPosition(MdtBodyID body, MeVector3 position)
{
    CopyOut(dBodyGetPosition(body->id), position);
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
    dBodySetQuaternion(body->id, q);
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
    body->centerOfMass[0] = offset[0];
    body->centerOfMass[1] = offset[1];
    body->centerOfMass[2] = offset[2];
}

void MdtBodyGetCenterOfMassRelativePosition(MdtBodyID body, MeVector3 offset)
{
    offset[0] = body->centerOfMass[0];
    offset[1] = body->centerOfMass[1];
    offset[2] = body->centerOfMass[2];
}

void MdtBodyAddForce(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (KarmaKit::Within(KarmaKit::ForceLimit, {x, y, z})) {
        dBodyAddForce(body->id, x, y, z);
    }
}

void MdtBodyAddTorque(MdtBodyID body, MeReal x, MeReal y, MeReal z)
{
    if (KarmaKit::Within(KarmaKit::ForceLimit, {x, y, z})) {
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
    MdtWorld* world = body->world;
    dBodyDestroy(body->id);
    auto& bodies = world->bodies;
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(),
                                [body](const auto& held) { return held.get() == body; }),
                 bodies.end());
}
