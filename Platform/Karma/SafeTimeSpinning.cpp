// The holds for a body's spin that its path alone does not show: a box, a hull or a cylinder
// spinning past a fixed model, turned along its free turn sample by sample, and a body touching a
// triangle list that its spin brings against faces it does not touch yet.

#include "Karma/SafeTimeParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KarmaKit::SafeTimeParts {

namespace {

// The body of a pair of a box or a hull and a fixed model moved along its path by the time t and
// turned to `turn` (a quaternion), for as long as this lives.
class Turned {
public:
    Turned(const _McdModel& moving, const dReal gravity[3], dReal t, const dQuaternion turn)
        : mId(moving.body->id)
    {
        const dReal* p = dBodyGetPosition(mId);
        std::copy(p, p + 3, mStart);
        const dReal* q = dBodyGetQuaternion(mId);
        std::copy(q, q + 4, mTurn);
        dReal offset[3];
        PathOffset(&moving, gravity, t, offset);
        dBodySetPosition(mId, p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
        dBodySetQuaternion(mId, turn);
    }
    ~Turned()
    {
        dBodySetQuaternion(mId, mTurn);
        dBodySetPosition(mId, mStart[0], mStart[1], mStart[2]);
    }
    Turned(const Turned&) = delete;
    Turned& operator=(const Turned&) = delete;

private:
    dBodyID mId;
    dReal mStart[3] = {};
    dQuaternion mTurn = {1, 0, 0, 0};
};

// How a free body turns: its spin in the world for a quaternion, its angular momentum kept (a
// log spinning about a slanted axis wobbles: its spin swings round within a step).
class FreeTurn {
public:
    explicit FreeTurn(dBodyID id)
    {
        dMass mass;
        dBodyGetMass(id, &mass);
        const dReal* a = mass.I;
        const dReal m[9] = {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
        std::copy(m, m + 9, mInertia);
        // The angular momentum: the world inertia times the spin, R I R^T w.
        const dReal* r = dBodyGetRotation(id);
        const dReal* w = dBodyGetAngularVel(id);
        dReal own[3];
        for (int i = 0; i < 3; ++i) {
            own[i] = r[i] * w[0] + r[4 + i] * w[1] + r[8 + i] * w[2];
        }
        dReal spun[3];
        for (int i = 0; i < 3; ++i) {
            spun[i] = m[3 * i] * own[0] + m[3 * i + 1] * own[1] + m[3 * i + 2] * own[2];
        }
        for (int i = 0; i < 3; ++i) {
            mMomentum[i] = r[4 * i] * spun[0] + r[4 * i + 1] * spun[1] + r[4 * i + 2] * spun[2];
        }
        std::copy(w, w + 3, mStartSpin);
    }
    // The spin at the turn q: R^T L in the body, divided by its inertia, back through R.
    void SpinAt(const dQuaternion q, dReal w[3]) const
    {
        dMatrix3 r;
        dQtoR(q, r);
        dReal own[3];
        for (int i = 0; i < 3; ++i) {
            own[i] = r[i] * mMomentum[0] + r[4 + i] * mMomentum[1] + r[8 + i] * mMomentum[2];
        }
        // Solves the body's inertia for the spin (symmetric, positive: by Cramer's rule).
        const dReal* m = mInertia;
        const dReal det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                          m[2] * (m[3] * m[7] - m[4] * m[6]);
        if (!(std::fabs(det) > 0.0)) {
            std::copy(mStartSpin, mStartSpin + 3, w);
            return;
        }
        dReal body[3];
        for (int c = 0; c < 3; ++c) {
            dReal k[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
            for (int i = 0; i < 3; ++i) {
                k[3 * i + c] = own[i];
            }
            body[c] = (k[0] * (k[4] * k[8] - k[5] * k[7]) - k[1] * (k[3] * k[8] - k[5] * k[6]) +
                       k[2] * (k[3] * k[7] - k[4] * k[6])) /
                      det;
        }
        for (int i = 0; i < 3; ++i) {
            w[i] = r[4 * i] * body[0] + r[4 * i + 1] * body[1] + r[4 * i + 2] * body[2];
        }
    }
    // The quaternion q turned on at the spin w for the time t.
    static void Advance(const dQuaternion q, const dReal w[3], dReal t, dQuaternion out)
    {
        const dReal spin = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        if (!(spin * t > 0.0)) {
            std::copy(q, q + 4, out);
            return;
        }
        dQuaternion by;
        dQFromAxisAndAngle(by, w[0], w[1], w[2], spin * t);
        dQMultiply0(out, by, q);
        dNormalize4(out);
    }

private:
    dReal mInertia[9] = {};
    dReal mMomentum[3] = {};
    dReal mStartSpin[3] = {};
};

// A body whose turn brings a point down onto a fixed model it has just left, slower than this
// (m/s), rolls on over it: a log rolling over its edges brings the next one down that fast.
constexpr dReal RollingOn = 1.5;

// How fast the point of a moving model where it touches a fixed model (the contact there, at
// the time `touch` along its path) comes into it: its body's velocity there against the way the
// contact pushes it.
dReal TouchSpeed(const _McdModel& moving, const dReal gravity[3], dReal touch,
                 const dContactGeom& there)
{
    const dBodyID id = moving.body->id;
    const dReal* v = dBodyGetLinearVel(id);
    const dReal* w = dBodyGetAngularVel(id);
    const dReal* p = dBodyGetPosition(id);
    dReal offset[3];
    PathOffset(&moving, gravity, touch, offset);
    const dReal r[3] = {there.pos[0] - p[0] - offset[0], there.pos[1] - p[1] - offset[1],
                        there.pos[2] - p[2] - offset[2]};
    const bool pulled = dBodyGetGravityMode(id) != 0;
    dReal at[3];
    for (int a = 0; a < 3; ++a) {
        at[a] = v[a] + Cross(w, r, a) + (pulled ? gravity[a] * touch : 0.0);
    }
    dReal n[3] = {there.normal[0], there.normal[1], there.normal[2]};
    // Which way is "out of the fixed model": the side the body's centre lies on.
    const dReal centre[3] = {p[0] + offset[0] - there.pos[0], p[1] + offset[1] - there.pos[1],
                             p[2] + offset[2] - there.pos[2]};
    if (Along(n, centre) < 0.0) {
        for (dReal& x : n) {
            x = -x;
        }
    }
    return std::fabs(Along(n, n)) > 0.0 ? -Along(n, at) : 0.0;
}

// Each turn of a sample is at most this (radians), the body's spin taken afresh at each.
constexpr dReal MostTurnPerSample = 0.1;

// Where a spinning body may reach within a step: its spin, its far end's swing, its box now and
// its centre's path, and that box widened by all it may turn and move. However it turns about its
// centre, each point of the body stays within its reach of where it lies now, and within its
// spin's angle over the step times that reach: a body spinning about a slanted axis wobbles, its
// spin growing by as much as the square root of the ratio of its largest and smallest moment of
// inertia (bounded from its inertia's rows). Its centre goes along its path (v t + a t^2) by no
// more than |v| step + |a| step^2 on each axis within the step.
struct SpinReach {
    dVector3 gravity = {};
    dReal spin = 0.0;
    dReal swing = 0.0;
    dReal box[6] = {};
    dReal path[3] = {};
    dReal low[3] = {};
    dReal high[3] = {};
};

// Fills `r` for the moving model of the pair. False for a body turning too slowly for its far
// end to swing more than ArrivingHeight within the step, and for a pressed body: it turns as what
// drives it and what it presses on make it, not as a body swinging free onto the model.
bool SpinningReach(McdModelPairID pair, const _McdModel& moving, MeReal step, SpinReach& r)
{
    const dBodyID id = moving.body->id;
    const dReal* w = dBodyGetAngularVel(id);
    r.spin = std::sqrt(Along(w, w));
    const dReal reach = Reach(moving, dBodyGetPosition(id));
    r.swing = r.spin * step * reach;
    if (!std::isfinite(r.swing) || !(r.swing > ArrivingHeight)) {
        return false;
    }
    GravityOf(pair, r.gravity);
    if (KarmaKit::Pressed(*moving.body, r.gravity)) {
        return false;
    }
    dGeomGetAABB(moving.geom, r.box);
    PathOffset(&moving, r.gravity, step, r.path);
    const dReal* v = dBodyGetLinearVel(id);
    dMass mass;
    dBodyGetMass(id, &mass);
    dReal largest = 0.0;
    dReal smallest = INFINITY;
    for (int i = 0; i < 3; ++i) {
        dReal off = 0.0;
        for (int j = 0; j < 3; ++j) {
            off += j != i ? std::fabs(mass.I[4 * i + j]) : 0.0;
        }
        largest = std::max(largest, mass.I[5 * i] + off);
        smallest = std::min(smallest, mass.I[5 * i] - off);
    }
    const dReal wobble = smallest > 0.0 ? std::sqrt(largest / smallest) : INFINITY;
    const dReal turn = std::min(r.spin * step * wobble, 2.0) * reach;
    for (int a = 0; a < 3; ++a) {
        const dReal along = std::fabs(v[a]) * step + std::fabs(r.path[a] - v[a] * step);
        r.low[a] = r.box[2 * a] - turn - along;
        r.high[a] = r.box[2 * a + 1] + turn + along;
    }
    return true;
}

// A spinning body's turns over the step at evenly spaced samples, enough that it moves no more
// than half its thickness and turns no more than MostTurnPerSample between two, the spin taken
// afresh at each (its angular momentum kept).
class SpinSamples {
public:
    SpinSamples(const _McdModel& moving, const SpinReach& r, MeReal step)
        : mTurning(moving.body->id)
    {
        const dReal thin = Thickness(moving, r.box);
        const dReal travel = r.swing + std::sqrt(Along(r.path, r.path));
        constexpr int MostSamples = 64;
        mCount = static_cast<int>(std::min<dReal>(
            std::max(std::ceil(travel / (thin / 2)), std::ceil(r.spin * step / MostTurnPerSample)),
            MostSamples));
        mEach = step / mCount;
        mTurns.resize(static_cast<std::size_t>(mCount) + 1);
        const dReal* q = dBodyGetQuaternion(moving.body->id);
        std::copy(q, q + 4, mTurns[0].data());
        for (int i = 0; i < mCount; ++i) {
            dReal now[3] = {};
            mTurning.SpinAt(mTurns[i].data(), now);
            FreeTurn::Advance(mTurns[i].data(), now, mEach, mTurns[i + 1].data());
        }
    }
    // Its turn at the time t: turned on from the sample before.
    void TurnAt(dReal t, dQuaternion q) const
    {
        const int i = std::min(static_cast<int>(t / mEach), mCount);
        dReal now[3] = {};
        mTurning.SpinAt(mTurns[i].data(), now);
        FreeTurn::Advance(mTurns[i].data(), now, t - i * mEach, q);
    }
    // The first time at which `touches` holds, the samples searched in order and the time
    // narrowed between the last free sample and it; negative where it holds at the start already
    // or at no sample. `touches` is asked last at the time returned.
    template <class Touches>
    dReal FirstTouch(const Touches& touches) const
    {
        if (touches(0.0)) {
            return -1.0;
        }
        dReal free = 0.0;
        for (int i = 1; i <= mCount; ++i) {
            const dReal t = mEach * i;
            if (!touches(t)) {
                free = t;
                continue;
            }
            dReal touch = t;
            Halve(free, touch, 12, [&](dReal m) { return !touches(m); });
            touches(touch);
            return touch;
        }
        return -1.0;
    }

private:
    FreeTurn mTurning;
    std::vector<std::array<dReal, 4>> mTurns;
    int mCount = 0;
    dReal mEach = 0.0;
};

} // namespace

// The time a box, a hull or a cylinder spinning past a fixed model is held to: a little past the
// moment it touches it, turned as it spins while it moves along its path, once its point there
// has come on into it by ArrivingDepth. Negative when it does not touch it within the step, when
// it touches it already, when that point comes slower than RollingOn, and for a body turning too
// slowly for its far end to swing more than ArrivingHeight. Its path alone, taken straight,
// misses the far end of a log or a crate bouncing off one end and turning over: in the step it
// swung 50 cm into the floor, unseen. So does the far side of a barrel's cap, lifted off the
// rim it swings up on: held when it touches the floor as it does while it stays on that rim, a
// barrel swinging up on a slab and its twin on a floor mesh kept turning alike.
dReal SpinningTouch(McdModelPairID pair, MeReal step)
{
    const bool firstMoves = pair->model1->body != nullptr;
    if (firstMoves == (pair->model2->body != nullptr)) {
        return -1.0;
    }
    const _McdModel& moving = firstMoves ? *pair->model1 : *pair->model2;
    const McdGeometryType type = moving.geometry->type;
    if ((type != McdTypeBox && type != McdTypeConvexMesh && type != McdTypeCylinder) ||
        !dBodyIsEnabled(moving.body->id)) {
        return -1.0;
    }
    SpinReach r;
    if (!SpinningReach(pair, moving, step, r)) {
        return -1.0;
    }
    // A body whose box, widened by all it may turn and move within the step, misses the fixed
    // model's box cannot touch it: a body in a pile turning over high above the floor, or lying
    // on others just above it, needs no search.
    const _McdModel& fixed = firstMoves ? *pair->model2 : *pair->model1;
    dReal fixedBox[6] = {-INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY};
    if (fixed.geom != nullptr) {
        dGeomGetAABB(fixed.geom, fixedBox);
        for (int a = 0; a < 3; ++a) {
            if (r.low[a] > fixedBox[2 * a + 1] || fixedBox[2 * a] > r.high[a]) {
                return -1.0;
            }
        }
    }
    const SpinSamples samples(moving, r, step);
    dContactGeom found[1];
    // Whether it touches at the time t. A turned body whose own box misses the fixed model's (by
    // more than BoxesApart's margin) touches nothing of it, and ODE's mesh tests need not be
    // asked: most samples of a body turning over above the floor lie so.
    const auto touches = [&](dReal t) {
        dQuaternion q;
        samples.TurnAt(t, q);
        const Turned turned(moving, r.gravity, t, q);
        dReal at[6];
        dGeomGetAABB(moving.geom, at);
        if (BoxesApart(at, fixedBox)) {
            return false;
        }
        return Contacts(*pair, 1, found) > 0;
    };
    const dReal touch = samples.FirstTouch(touches);
    if (touch < 0.0) {
        return -1.0;
    }
    // The contacts of the next step then hold it there.
    const dReal coming = TouchSpeed(moving, r.gravity, touch, found[0]);
    return coming > RollingOn ? std::min<dReal>(touch + ArrivingDepth / coming, step) : -1.0;
}

// The time a box or a hull touching a triangle list, spinning, is held to for the faces of the
// mesh its turn brings it against: a little past the moment one of them, facing another way than
// its contacts (`known`), touches it, turned as it spins while it moves along its path, once its
// point there has come on into it by ArrivingDepth. Negative when it meets none within the step,
// or meets one already, and for a body turning too slowly for its far end to swing more than
// ArrivingHeight. The search for new faces along its path alone (NewFaceSafeTime), taken
// straight, misses the turn: a crate kicked turned along the floor at a wall of the floor's own
// mesh at 25 m/s met the wall by one corner and came off it spinning fast about the upright, and
// a step later, touching the floor alone, swung its next corner 5 to 7 cm into the wall, unseen.
dReal SpinningNewFace(McdModelPairID pair, const std::vector<dContactGeom>& known, MeReal step)
{
    const _McdModel& moving = *pair->model1;
    const _McdModel& mesh = *pair->model2;
    if (moving.body == nullptr || mesh.body != nullptr ||
        mesh.geometry->type != McdTypeTriangleList) {
        return -1.0;
    }
    const McdGeometryType type = moving.geometry->type;
    if ((type != McdTypeBox && type != McdTypeConvexMesh) || !dBodyIsEnabled(moving.body->id)) {
        return -1.0;
    }
    SpinReach r;
    if (!SpinningReach(pair, moving, step, r)) {
        return -1.0;
    }
    // Only a triangle within its reach facing another way than those it touches can bring it
    // against a new face: a crate spinning on an open floor has none, and is not searched.
    if (!NearFaceFacesANewWay(mesh, r.low, r.high, dBodyGetPosition(moving.body->id), known)) {
        return -1.0;
    }
    const SpinSamples samples(moving, r, step);
    dContactGeom found{};
    // Whether a face facing a new way touches it at the time t. `found` gets its contact.
    const auto touches = [&](dReal t) {
        dQuaternion q;
        samples.TurnAt(t, q);
        const Turned turned(moving, r.gravity, t, q);
        dContactGeom met[MostFaces];
        const int count = FacesMet(pair, r.gravity, met);
        for (int k = 0; k < count; ++k) {
            if (std::isfinite(met[k].depth) && FacesANewWay(met[k], known)) {
                found = met[k];
                return true;
            }
        }
        return false;
    };
    const dReal touch = samples.FirstTouch(touches);
    if (touch < 0.0) {
        return -1.0;
    }
    const dReal coming = TouchSpeed(moving, r.gravity, touch, found);
    return coming > 0.0 ? std::min<dReal>(touch + ArrivingDepth / coming, step) : -1.0;
}

} // namespace KarmaKit::SafeTimeParts
