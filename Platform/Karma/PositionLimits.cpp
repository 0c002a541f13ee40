// Position limits and upright bodies: a body at a limit is held there inside the step, by a
// contact with the static world the solver sees, and an upright body is kept from tipping inside
// it, so that what rests on it or pushes against it is carried as by the floor. Put back only
// after the step, a held platform was pressed down with its load inside every step and put back
// up alone, into the load, and a load heavier than the platform sank through it.

#include "Karma/KitState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// How close inside a limit a body already counts as at it: a body put back to its limit after
// the last step lies there to within the rounding of its pose.
constexpr dReal LimitReach = 1e-3;
// A contact whose push is this close to upright (within about 60 degrees) holds a body up.
constexpr dReal HoldingUp = 0.5;

dReal Finite(MeReal v, dReal otherwise)
{
    return std::isfinite(v) ? static_cast<dReal>(v) : otherwise;
}

// The contact holding the body at a limit: at its centre of mass, so that it turns the body no
// way, pushing along `normal`, moving along it at `pace` (the limit's own pace into the allowed
// range; negative as it draws back).
void HoldAt(MdtWorld& world, MdtBody& body, const dReal* centre, const dReal* normal, dReal pace,
            const dVector3 up)
{
    dContact contact{};
    // No friction and no bounce. The body is kept from going further out, and carried along
    // with a moving limit, but not pushed back from past it: its owner puts it back after the
    // step, and a body set outside its limits, pushed back at the world's pace, kept that pace
    // into the allowed range once put back. The depth is the world's surface layer, which the
    // solver leaves unpushed.
    contact.surface.mode = dContactMotionN | dContactSoftCFM;
    contact.surface.mu = 0.0;
    contact.surface.motionN = pace;
    dMass mass;
    dBodyGetMass(body.id, &mass);
    contact.surface.soft_cfm = KarmaKit::SoftnessFor(std::max(body.groupMass, mass.mass));
    dContactGeom& geom = contact.geom;
    for (int a = 0; a < 3; ++a) {
        geom.pos[a] = centre[a];
        geom.normal[a] = normal[a];
    }
    geom.depth = dWorldGetContactSurfaceLayer(world.id);
    dJointID joint = dJointCreateContact(world.id, world.contacts, &contact);
    dJointAttach(joint, body.id, nullptr);
    // Held as by a fixed model: a far heavier body pressing the body against its limit makes
    // it heavier for the step, and a limit under it takes its weight and all it carries.
    KarmaKit::NotePushes(&body, nullptr, body.id, nullptr, {geom});
    if (normal[0] * up[0] + normal[1] * up[1] + normal[2] * up[2] > HoldingUp) {
        body.onFixed = true;
    }
}

// Keeps the body from turning about the level axes (the world's x and z) in the step: a motor
// holding its spin about them at none, however hard it is pushed. A body its owner sets upright
// after the step, turned inside it by the load on one side, slid what lay on it sideways a
// little every step: a crate on a held platform walked off it within half a minute.
void KeepUpright(MdtWorld& world, MdtBody& body)
{
    dJointID motor = dJointCreateAMotor(world.id, world.contacts);
    dJointAttach(motor, body.id, nullptr);
    dJointSetAMotorMode(motor, dAMotorUser);
    dJointSetAMotorNumAxes(motor, 2);
    // Both axes fixed in the world (the second argument 0).
    dJointSetAMotorAxis(motor, 0, 0, 1, 0, 0);
    dJointSetAMotorAxis(motor, 1, 0, 0, 0, 1);
    dJointSetAMotorParam(motor, dParamVel, 0);
    dJointSetAMotorParam(motor, dParamVel2, 0);
    dJointSetAMotorParam(motor, dParamFMax, dInfinity);
    dJointSetAMotorParam(motor, dParamFMax2, dInfinity);
}

} // namespace

void MdtBodySetUpright(MdtBodyID body, MeBool on)
{
    if (body != nullptr) {
        body->upright = on != 0;
    }
}

void MdtBodySetPositionLimits(MdtBodyID body, const MeVector3 lowest, const MeVector3 highest)
{
    if (body == nullptr) {
        return;
    }
    body->limited = false;
    for (int a = 0; a < 3; ++a) {
        dReal low = Finite(lowest[a], -dInfinity);
        dReal high = Finite(highest[a], dInfinity);
        if (low > high) {
            low = -dInfinity;
            high = dInfinity;
        }
        // The largest float either way leaves the axis free.
        low = low <= -FLT_MAX ? -dInfinity : low;
        high = high >= FLT_MAX ? dInfinity : high;
        // How far each limit moved since the last step, while it stays a limit.
        const auto moved = [](dReal from, dReal to, dReal& shift) {
            shift = std::isfinite(from) && std::isfinite(to) ? shift + (to - from) : 0.0;
        };
        moved(body->lowestPosition[a], low, body->limitShift[a][0]);
        moved(body->highestPosition[a], high, body->limitShift[a][1]);
        body->lowestPosition[a] = low;
        body->highestPosition[a] = high;
        body->limited = body->limited || std::isfinite(body->lowestPosition[a]) ||
                        std::isfinite(body->highestPosition[a]);
    }
}

namespace KarmaKit {

void HoldToLimits(MdtWorld& world, MeReal step)
{
    dVector3 up;
    bool upFound = false;
    for (const auto& body : world.bodies) {
        // The limits' moves are taken up by this step, whether it moves the body or not.
        dReal shifts[3][2];
        for (int a = 0; a < 3; ++a) {
            for (int side = 0; side < 2; ++side) {
                shifts[a][side] = body->limitShift[a][side];
                body->limitShift[a][side] = 0.0;
            }
        }
        // A body the world does not move this step is held where it is already.
        if (!(body->limited || body->upright) || body->retired || body->disabledByOwner ||
            Carried(*body) || !dBodyIsEnabled(body->id)) {
            continue;
        }
        if (!upFound) {
            Upwards(world, up);
            upFound = true;
        }
        if (body->upright) {
            KeepUpright(world, *body);
        }
        if (!body->limited) {
            continue;
        }
        // A limit moves into the allowed range at the pace of its move since the last step,
        // over this step; one moved further than the body's size jumped, and moves it only as
        // its owner puts it back.
        const dReal size = SizeOf(*body);
        const auto pace = [&](dReal shift) {
            return std::fabs(shift) <= size ? shift / step : dReal(0);
        };
        // The frame origin lies the centre-of-mass offset back from ODE's body position.
        const dReal* centre = dBodyGetPosition(body->id);
        dVector3 offset;
        dBodyVectorToWorld(body->id, body->centerOfMass[0], body->centerOfMass[1],
                           body->centerOfMass[2], offset);
        for (int a = 0; a < 3; ++a) {
            const dReal origin = centre[a] - offset[a];
            dReal normal[3] = {0, 0, 0};
            const dReal belowLowest = body->lowestPosition[a] - origin;
            if (belowLowest > -LimitReach) {
                normal[a] = 1.0;
                HoldAt(world, *body, centre, normal, pace(shifts[a][0]), up);
            }
            const dReal aboveHighest = origin - body->highestPosition[a];
            if (aboveHighest > -LimitReach) {
                normal[a] = -1.0;
                HoldAt(world, *body, centre, normal, -pace(shifts[a][1]), up);
            }
        }
    }
}

} // namespace KarmaKit
