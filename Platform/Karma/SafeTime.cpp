// The time each pair of the space may move in the coming step before it touches: the time of
// impact, along each body's path, and how far a touching pair may come on into each other.
// This file holds the entry that picks the least of the holds, and the safe time of a pair found
// apart; each kind of hold is in a SafeTime*.cpp file of its own beside it, sharing the helpers
// of SafeTimeParts.h.

#include "Karma/KitState.h"
#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace KarmaKit::SafeTimeParts;

namespace {

using KarmaKit::PathOffset;
using KarmaKit::WorldTriangle;
using KarmaKit::Along;

// The safe time of a pair that the step's contacts found apart: see McdPairSafeTime.
MeReal FreePairSafeTime(McdModelPairID pair, MeReal step)
{
    dVector3 gravity;
    GravityOf(pair, gravity);
    dReal box1[6];
    dReal box2[6];
    dGeomGetAABB(pair->model1->geom, box1);
    dGeomGetAABB(pair->model2->geom, box2);
    // How far the two move against each other over the step, and how thin the thinner is.
    dReal first[3];
    dReal second[3];
    PathOffset(pair->model1, gravity, step, first);
    PathOffset(pair->model2, gravity, step, second);
    const dReal dx = first[0] - second[0];
    const dReal dy = first[1] - second[1];
    const dReal dz = first[2] - second[2];
    const dReal travel = std::sqrt(dx * dx + dy * dy + dz * dz);
    dReal thin = std::min(Thickness(*pair->model1, box1), Thickness(*pair->model2, box2));
    if (pair->model2->geometry->type == McdTypeTriangleList) {
        thin = ThicknessOnMesh(*pair->model1, *pair->model2, box1, dx, dy, dz);
    }
    // Moving less than half the thinner model per step, the two cannot pass through each other:
    // the contacts of the next step catch them. A body landing on a fixed model that fast would
    // still sink as far into it as it came in the step (a 1 m crate dropped 2 m, 18 cm) and rise
    // out over several frames: it is held at its landing.
    if (!std::isfinite(travel)) {
        return step;
    }
    if (travel <= thin / 2) {
        return SlowLandingTime(pair, gravity, step, travel, box1, box2);
    }
    // A box or a hull moving over a fixed one no deeper than it rests in one of its faces, all
    // along its path, cannot pass through it: the contacts of the next step hold it. A plank
    // sliding over the seam of two slabs was held to the moment it met the next one's side,
    // and lost most of a step there.
    if (OverAFace(pair, gravity, step)) {
        return step;
    }
    // A body touching a triangle list already, or at once, where the step's contacts found
    // nothing (set down at no depth, or with its corners past the mesh's edge): held only when it
    // comes towards what it touches faster than half its own thickness in the step, gravity's
    // pull over the step counted in, or when it lands there. Its path touches at once, and a
    // crate flung across a floor mesh to its edge was held to that moment step after step,
    // crawling on in slow motion. It is held by the faces of the mesh its path meets facing
    // another way, as a body touching the mesh is: a hull standing on a room's floor, flung at
    // the wall beside it, went through the wall.
    dContactGeom now;
    if (pair->model2->geometry->type == McdTypeTriangleList &&
        TouchAt(pair, gravity, step / 1024, box1, box2, &now) && std::isfinite(now.depth) &&
        (now.normal[0] != 0.0 || now.normal[1] != 0.0 || now.normal[2] != 0.0)) {
        return std::min(TouchingNowSafeTime(pair, gravity, step, step / 1024, now, box1, box2),
                        NewFaceSafeTime(pair, {now}, step));
    }
    // Sampled by the length its path would have at its fastest under the forces on it, as
    // NewFaceSafeTime samples a touching body's: a body pushed hard from rest speeds up over the
    // step, the last stretch between samples up to twice the mean, and a barrel pushed at
    // 6,000 m/s^2 at a wall 7 m off went from in front of the wall to behind its face between two
    // samples. Gravity's gain (a centimetre a step at 30 steps a second) is left to the samples'
    // overlap, so that a falling body is sampled as before.
    const dReal none[3] = {0, 0, 0};
    dReal whole[2][3];
    dReal half[2][3];
    PathOffset(pair->model1, none, step, whole[0]);
    PathOffset(pair->model2, none, step, whole[1]);
    PathOffset(pair->model1, none, step / 2, half[0]);
    PathOffset(pair->model2, none, step / 2, half[1]);
    dReal gain[3];
    for (int a = 0; a < 3; ++a) {
        gain[a] = (whole[0][a] - 2 * half[0][a]) - (whole[1][a] - 2 * half[1][a]);
    }
    const dReal speeding = 2 * std::hypot(gain[0], gain[1], gain[2]);
    const dReal sampled = std::isfinite(speeding) ? travel + speeding : travel;
    // The contact at the touch answered, as TouchAt finds it there.
    dContactGeom atTouch{};
    const dReal touch =
        FirstTouch(pair, gravity, step, sampled, thin, box1, box2, nullptr, &atTouch);
    if (touch < 0.0) {
        return step;
    }
    // A body that comes down onto a fixed model holding it up within the first millimetres
    // of its path touches it now for the step: a plank tipping over on its edge lifts that
    // edge a hair off the floor each step, and its centre falling brought the edge back at
    // once; held to that moment, step after step, it tipped over in slow motion. It is held
    // as a pair touching there is.
    dContactGeom there = atTouch;
    if (Travel(pair, gravity, touch) <= Near && std::isfinite(there.depth) &&
        HoldsUp(pair, there, gravity)) {
        const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
        return std::min(TouchingSafeTime(pair, {there}, step, pull, 0.0),
                        ArrivingSafeTime(pair, {there}, step));
    }
    // A box or a hull coming down fast on a face onto a fixed model goes on a little past its
    // first touch, as a slower one does, so that its whole face lands: held at the very touch,
    // one corner was found a rounding hair deeper than the others and took the whole landing,
    // and a small crate bouncing on a slab was flipped over and thrown metres aside. So does a
    // body landing level on an uneven stretch of a triangle list (see FaceSpread). On a triangle
    // list, one that comes no deeper at its contact than a landing goes unheld (a plank tipping
    // over about it) is held at its touch: its corners meet the mesh one by one.
    // So does any body thrown at the side of a triangle list (a wall, a ceiling): held at the
    // very touch, a ball rolling on the floor at the wall was left a hair short of it by the
    // floor's friction, and the next step's contacts found nothing to hold it.
    const bool lands =
        LandingContactAt(pair, gravity, step, touch, box1, box2, there, &atTouch);
    if (lands && std::isfinite(there.depth) && LandsOnAFixedModel(pair, there, gravity) &&
        FaceSpread(pair, gravity, touch, there) >= 0.0) {
        const MeReal landing = LandingTime(pair, gravity, step, touch, there);
        if (landing < step) {
            return landing;
        }
        if (pair->model2->geometry->type != McdTypeTriangleList) {
            return ThinLandingTime(pair, gravity, step, there);
        }
    } else if (lands && pair->model2->geometry->type == McdTypeTriangleList &&
               AgainstAFixedSide(pair, there, gravity)) {
        const MeReal held = LandingTime(pair, gravity, step, touch, there);
        if (held < step) {
            return held;
        }
    }
    // A ball or a log coming down onto the mesh's floor as it rolls on over it.
    if (pair->model2->geometry->type == McdTypeTriangleList &&
        !MeetsMeshByCorners(*pair->model1, dx, dy, dz)) {
        return RoundLandingSafeTime(pair, gravity, step, touch, sampled, thin, box1, box2);
    }
    // A box or a hull whose path touches a triangle list holding it up within the depth a
    // landing goes unheld touches it now for the step, and is held as a pair touching there is:
    // a plate 4 m wide swinging flat about the corner it landed on lifted that corner as fast as
    // its centre fell, a few millimetres over the mesh, and held at its touch (the touch of its
    // path, which does not turn) step after step it came down in slow motion.
    if (lands && pair->model2->geometry->type == McdTypeTriangleList &&
        std::isfinite(there.depth) && LandsOnAFixedModel(pair, there, gravity) &&
        Travel(pair, gravity, touch) <= UnheldDepth(pair)) {
        const dReal pull[3] = {gravity[0] * step, gravity[1] * step, gravity[2] * step};
        return std::max(static_cast<MeReal>(touch),
                        TouchingSafeTime(pair, {there}, step, pull, 0.0));
    }
    return static_cast<MeReal>(touch);
}

} // namespace

MeReal McdPairSafeTime(McdModelPairID pair, MeReal step)
{
    if (pair == nullptr || pair->model1 == nullptr || pair->model2 == nullptr ||
        !KarmaKit::PairAlive(*pair) || !(step > 0.0f) || !std::isfinite(step)) {
        return step;
    }
    if (pair->responseData != nullptr && !pair->responseData->contacts.empty()) {
        const dReal none[3] = {0, 0, 0};
        const std::vector<dContactGeom>& contacts = pair->responseData->contacts;
        dVector3 gravity;
        GravityOf(pair, gravity);
        MeReal touching = std::min({TouchingSafeTime(pair, contacts, step, none, 0.02),
                                    TippingSafeTime(pair, contacts, step, gravity, false),
                                    ArrivingSafeTime(pair, contacts, step)});
        // Pushed harder than gravity pulls, it tips under the push too: a 0.5 m cube pushed at
        // 3,000 m/s^2 against a wall, leaning back a fraction of a degree on its lower edge,
        // was tipped top-first through the wall within one step.
        const MdtBodyID body = pair->model1->body != nullptr ? pair->model1->body
                                                             : pair->model2->body;
        if (body != nullptr && dBodyIsEnabled(body->id)) {
            dReal push[3];
            KarmaKit::ForcePull(body, push);
            if (Along(push, push) > Along(gravity, gravity)) {
                const dReal pull[3] = {gravity[0] + push[0], gravity[1] + push[1],
                                       gravity[2] + push[2]};
                touching = std::min(touching, TippingSafeTime(pair, contacts, step, pull, true));
            }
        }
        if (pair->model2->geometry->type != McdTypeTriangleList) {
            return touching;
        }
        touching = std::min(touching, NewFaceSafeTime(pair, contacts, step));
        // And for the faces its spin brings it against, which its path alone does not.
        const dReal turned = SpinningNewFace(pair, contacts, step);
        return turned >= 0.0 ? std::min(touching, static_cast<MeReal>(turned)) : touching;
    }
    const MeReal free = FreePairSafeTime(pair, step);
    const dReal turned = SpinningTouch(pair, step);
    return turned >= 0.0 ? std::min(free, static_cast<MeReal>(turned)) : free;
}

namespace KarmaKit {

bool Pressed(const MdtBody& body, const dReal gravity[3])
{
    dMass own;
    dBodyGetMass(body.id, &own);
    const dReal* force = dBodyGetForce(body.id);
    const dReal weight = own.mass * std::sqrt(Along(gravity, gravity));
    return std::sqrt(Along(force, force)) >= weight / 2;
}

dReal ThicknessOf(const _McdModel& model, dReal least)
{
    dReal box[6];
    dGeomGetAABB(model.geom, box);
    return Thickness(model, box, least);
}

} // namespace KarmaKit
