#pragma once
// Dynamics of the physics kit: the world, bodies, contact groups and contact parameters.

#include "Karma/MeTypes.h"

struct MdtWorld;
struct MdtBody;
struct MdtContactGroup;
struct MdtContactParams;
using MdtWorldID = MdtWorld*;
using MdtBodyID = MdtBody*;
using MdtContactGroupID = MdtContactGroup*;
using MdtContactParamsID = MdtContactParams*;

// Contact types and friction models of the contact parameters.
enum MdtContactType { MdtContactTypeFrictionZero = 0, MdtContactTypeFriction1D = 1,
                      MdtContactTypeFriction2D = 2, MdtContactTypeFrictionBend = 3 };
enum MdtFrictionModel { MdtFrictionModelBox = 0, MdtFrictionModelNormalForce = 1,
                        MdtFrictionModelBendNormal = 2 };

// --- World
KARMA_API void MdtWorldSetGravity(MdtWorldID world, MeReal x, MeReal y, MeReal z);
KARMA_API void MdtWorldGetGravity(MdtWorldID world, MeVector3 gravity);
// Resting bodies are switched off automatically while this is on (on for a new world).
KARMA_API void MdtWorldSetAutoDisable(MdtWorldID world, MeBool on);
KARMA_API MeBool MdtWorldGetAutoDisable(MdtWorldID world);
// Advances the enabled bodies: each island of bodies joined by contacts by the smallest safe
// time among its bodies (never more than the step, never less than the kit's shortest step), on
// the iterative solver. The world's clock goes on by the step; afterwards every safe time is
// unlimited again.
KARMA_API void MdtWorldStep(MdtWorldID world, MeReal step);
// MdtWorldStep, after which every body has again the force and torque it had gathered before
// it: for a step run as several parts, each part but the last, so that what was applied for the
// whole step acts on every part of it.
KARMA_API void MdtWorldStepKeepingForces(MdtWorldID world, MeReal step);
// How many equal shares the coming step's carries (MdtBodyCarryTo) are to be run in, at most
// `most`: 1 unless a carried body meets on its way a body the world moves; then as many as keep
// each share's move (the turn counted at the body's size) within 0.4 of the thickness of the
// thinner of the two. A carried body meets what it meets where it is put: carried further at once,
// it could be put past the middle of a thin body and push it the wrong way, or pass through it.
KARMA_API int MdtWorldGetCarryParts(MdtWorldID world, int most);
// Puts each body carried for the coming step at the end of share `part` (0 the first) of
// `parts` equal shares of its move, taken as moving there from the end of the share before. The
// step of each share but the last keeps it carried; after the last it is let go as after a
// whole carry, at the pace of the whole move over the whole step. Called before each share's
// collisions; with `parts` 1 nothing changes.
KARMA_API void MdtWorldCarryShare(MdtWorldID world, int part, int parts);
KARMA_API int MdtWorldGetBodyCount(MdtWorldID world);
// The most bodies the world holds at once.
KARMA_API int MdtWorldGetBodyLimit(MdtWorldID world);
// Total time of the steps the world was given.
KARMA_API MeReal MdtWorldGetTime(MdtWorldID world);

// --- Bodies (null when the world holds its largest number of bodies)
KARMA_API MdtBodyID MdtBodyCreate(MdtWorldID world);
KARMA_API void MdtBodyEnable(MdtBodyID body);
KARMA_API void MdtBodyDisable(MdtBodyID body);
KARMA_API MeBool MdtBodyIsEnabled(MdtBodyID body);
KARMA_API void MdtBodySetPosition(MdtBodyID body, MeReal x, MeReal y, MeReal z);
KARMA_API void MdtBodyGetPosition(MdtBodyID body, MeVector3 position);
KARMA_API void MdtBodySetQuaternion(MdtBodyID body, MeReal w, MeReal x, MeReal y, MeReal z);
// Carries the body by its owner to the position and orientation given (its frame's origin, as
// MdtBodySetPosition and MdtBodySetQuaternion place it): it is placed there at once, and the
// world's next step takes it as moving from where it was to there over that step. In that step
// the world does not move it (it stays where its owner put it), and what it meets is pushed out
// of its way as by a body of unlimited mass moving at that velocity and spin. Afterwards a body
// its owner holds (disabled) keeps that velocity and spin, an enabled one its own. A move further than the body's own size, or a turn of more than a quarter turn,
// is a jump: the body is only placed. Carried several times before a step, it moves from where
// it was at the first.
KARMA_API void MdtBodyCarryTo(MdtBodyID body, const MeVector3 position, MeReal w, MeReal x,
                              MeReal y, MeReal z);
// The body's pose as 16 floats; the pointer stays valid for the body's life and is refreshed by
// every world step and every pose setter.
KARMA_API MeReal* MdtBodyGetTransformPtr(MdtBodyID body);
KARMA_API void MdtBodySetMass(MdtBodyID body, MeReal mass);
KARMA_API MeReal MdtBodyGetMass(MdtBodyID body);
KARMA_API void MdtBodySetCenterOfMassRelativePosition(MdtBodyID body, const MeVector3 offset);
KARMA_API void MdtBodyGetCenterOfMassRelativePosition(MdtBodyID body, MeVector3 offset);
// Forces and torques accumulate until the next world step.
KARMA_API void MdtBodyAddForce(MdtBodyID body, MeReal x, MeReal y, MeReal z);
KARMA_API void MdtBodyAddTorque(MdtBodyID body, MeReal x, MeReal y, MeReal z);
KARMA_API void MdtBodyGetForce(MdtBodyID body, MeVector3 force);
KARMA_API void MdtBodyGetTorque(MdtBodyID body, MeVector3 torque);
KARMA_API void MdtBodyResetForces(MdtBodyID body);
KARMA_API void MdtBodyGetLinearVelocity(MdtBodyID body, MeVector3 velocity);
KARMA_API void MdtBodySetLinearVelocity(MdtBodyID body, MeReal x, MeReal y, MeReal z);
KARMA_API void MdtBodyGetAngularVelocity(MdtBodyID body, MeVector3 velocity);
KARMA_API void MdtBodySetAngularVelocity(MdtBodyID body, MeReal x, MeReal y, MeReal z);
// The time into the coming step the body may move (the step itself when unlimited).
KARMA_API MeReal MdtBodyGetSafeTime(MdtBodyID body);
KARMA_API void MdtBodySetSafeTime(MdtBodyID body, MeReal time);
// Limits where the body's frame origin may go on each world axis: no lower than `lowest` and no
// higher than `highest` (-FLT_MAX and FLT_MAX leave an axis free, as for a new body). The world
// does not put the body back inside (its owner does, after the step); within each step it holds
// a body at a limit, or past it, from going further out, as a contact with the static world at
// the body's centre of mass along that axis would, without friction and without bounce, and
// carries what rests or pushes on the body. It does not push a body past a limit back (its owner
// does); a limit moved since the last step by
// no more than the body's size moves the body along at that pace over the step, up to the pace
// the world pushes bodies that sank into one another apart (a limit raised step by step lifts
// the body and what rests on it). Limits that are not numbers, or a lowest above its highest,
// leave that axis free.
KARMA_API void MdtBodySetPositionLimits(MdtBodyID body, const MeVector3 lowest,
                                        const MeVector3 highest);
// Keeps the body from turning about the level axes (the world's x and z) within each step, as
// its owner keeps it upright after the step (off for a new body); its turn about the vertical
// stays free.
KARMA_API void MdtBodySetUpright(MdtBodyID body, MeBool on);

// --- Contact groups (the contacts of one model pair in one step)
KARMA_API int MdtContactGroupGetCount(MdtContactGroupID group);

// --- Contact parameters (of a pair of materials)
KARMA_API void MdtContactParamsReset(MdtContactParamsID p);
KARMA_API void MdtContactParamsSetType(MdtContactParamsID p, MdtContactType type);
KARMA_API void MdtContactParamsSetPrimaryFrictionModel(MdtContactParamsID p, MdtFrictionModel m);
KARMA_API void MdtContactParamsSetSecondaryFrictionModel(MdtContactParamsID p,
                                                         MdtFrictionModel m);
KARMA_API void MdtContactParamsSetFrictionModel(MdtContactParamsID p, MdtFrictionModel m);
KARMA_API void MdtContactParamsSetRestitution(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetRestitutionThreshold(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetBend(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSoftness(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetMaxAdhesiveForce(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetPrimaryFriction(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetPrimaryFrictionCoeffecient(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetPrimarySlip(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetPrimarySlide(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSecondaryFriction(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSecondaryFrictionCoeffecient(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSecondarySlip(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSecondarySlide(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetFriction(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetFrictionCoeffecient(MdtContactParamsID p, MeReal v);
KARMA_API void MdtContactParamsSetSlip(MdtContactParamsID p, MeReal v);

// The values of a parameter set, readable for checks.
struct MdtContactParams {
    MdtContactType type = MdtContactTypeFriction2D;
    MdtFrictionModel primaryModel = MdtFrictionModelBox;
    MdtFrictionModel secondaryModel = MdtFrictionModelBox;
    MeReal restitution = 0.0f;
    MeReal restitutionThreshold = 0.0f;
    MeReal bend = 0.0f;
    MeReal softness = 0.0f;
    MeReal maxAdhesiveForce = 0.0f;
    MeReal primaryFriction = 2.0f;
    MeReal primaryCoefficient = 0.5f;
    MeReal primarySlip = 0.0f;
    MeReal primarySlide = 0.0f;
    MeReal secondaryFriction = 2.0f;
    MeReal secondaryCoefficient = 0.5f;
    MeReal secondarySlip = 0.0f;
    MeReal secondarySlide = 0.0f;
};

// Removes the body from its world (its models keep no body).
KARMA_API void MdtBodyDestroy(MdtBodyID body);
