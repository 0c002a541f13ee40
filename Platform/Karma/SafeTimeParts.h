// The parts shared by the files that work out a pair's safe time (SafeTime.cpp and the
// SafeTime*.cpp files beside it, one per kind of hold): the sampling helpers, the constants more
// than one kind of hold uses, and each file's functions the others call. Internal to the kit.

#pragma once

#include "Karma/KitState.h"

#include <algorithm>
#include <vector>

namespace KarmaKit::SafeTimeParts {

// Narrows the time between `inside` (where `within` holds) and `outside` (where it does not) by
// halving it `times` times, each end kept on its own side.
template <class Within>
void Halve(dReal& inside, dReal& outside, int times, const Within& within)
{
    for (int k = 0; k < times; ++k) {
        const dReal middle = (inside + outside) / 2;
        (within(middle) ? inside : outside) = middle;
    }
}

// Two models whose paths meet within this distance touch now (twice ODE's contact layer).
constexpr dReal Near = 0.002;

// How many contacts of a pair the search for faces it has not met yet looks at.
constexpr int MostFaces = 8;

// The bodies of a pair moved along their paths by a time, for as long as it lives.
class AlongPaths {
public:
    AlongPaths(McdModelPairID pair, const dReal gravity[3], dReal t) : mPair(pair)
    {
        dReal offsets[2][3];
        PathOffset(pair->model1, gravity, t, offsets[0]);
        PathOffset(pair->model2, gravity, t, offsets[1]);
        Move(offsets[0], offsets[1]);
    }
    // The same, each body moved by the offset given (its path's by that time).
    AlongPaths(McdModelPairID pair, const dReal first[3], const dReal second[3]) : mPair(pair)
    {
        Move(first, second);
    }
    ~AlongPaths()
    {
        for (int k = 0; k < 2; ++k) {
            if (Model(k).body != nullptr) {
                dBodySetPosition(Model(k).body->id, mStart[k][0], mStart[k][1], mStart[k][2]);
            }
        }
    }
    AlongPaths(const AlongPaths&) = delete;
    AlongPaths& operator=(const AlongPaths&) = delete;

private:
    void Move(const dReal first[3], const dReal second[3])
    {
        for (int k = 0; k < 2; ++k) {
            const MdtBodyID body = Model(k).body;
            if (body == nullptr) {
                continue;
            }
            const dReal* offset = k == 0 ? first : second;
            const dReal* p = dBodyGetPosition(body->id);
            std::copy(p, p + 3, mStart[k]);
            dBodySetPosition(body->id, p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
        }
    }
    const _McdModel& Model(int k) const { return k == 0 ? *mPair->model1 : *mPair->model2; }
    McdModelPairID mPair;
    dReal mStart[2][3] = {};
};

// A point of a moving model that may come towards a contact's plane: how fast, and how far in
// front of the plane it lies now (0 for one on it or behind it).
struct Closing {
    dReal speed;
    dReal height;
};

// A corner of a box or a hull lying further than this in front of the plane of a contact of its
// body with a fixed model is not held by that contact: it comes down onto the model on its own.
// Nearer, it belongs to the face the body lands by, which its landing has brought down together.
constexpr dReal ArrivingHeight = 0.015;

// How far such a corner may come on through the contact's plane within a step: the contacts of
// the next step then hold it, before it goes deeper.
constexpr dReal ArrivingDepth = 0.005;

// SafeTimeSampling.cpp
dReal Thickness(const _McdModel& model, const dReal box[6], dReal least = 0.02);
bool MeetsMeshByCorners(const _McdModel& model, dReal dx, dReal dy, dReal dz);
int Contacts(const _McdModelPair& pair, int most, dContactGeom* found);
bool BoxesApart(const dReal a[6], const dReal b[6]);
dReal Travel(McdModelPairID pair, const dReal gravity[3], dReal t);
bool OverAFace(McdModelPairID pair, const dReal gravity[3], dReal step);
bool HoldsUp(McdModelPairID pair, const dContactGeom& contact, const dReal gravity[3]);
bool PushesBack(McdModelPairID pair, const dContactGeom& contact, const dReal gravity[3],
                MeReal step);
bool FacesANewWay(const dContactGeom& c, const std::vector<dContactGeom>& known);
bool NearFaceFacesANewWay(const _McdModel& mesh, const dReal low[3], const dReal high[3],
                          const dReal* centre, const std::vector<dContactGeom>& known);
bool StandsOnACapOrRim(const _McdModel& model, const dReal gravity[3]);
int FacesMet(McdModelPairID pair, const dReal gravity[3], dContactGeom* found);
bool TouchAt(McdModelPairID pair, const dReal gravity[3], dReal t, const dReal box1[6],
             const dReal box2[6], dContactGeom* contact = nullptr,
             const std::vector<dContactGeom>* known = nullptr);
dReal Reach(const _McdModel& model, const dReal* centre);
dReal Approach(const _McdModel& model, const dReal n[3], const dReal pull[3], dReal reach);
dReal TurnReach(const _McdModel& model);
dReal Approach(const _McdModel& model, const dReal n[3], const dReal pull[3]);
void Closings(const _McdModel& model, const dReal n[3], const dReal p[3], const dReal pull[3],
              std::vector<Closing>& closings);
// The same by the corners of the model's outline whatever its shape (a cylinder's too), for an
// enabled body; Closings uses it for a box and a hull.
void CornerClosings(const _McdModel& model, const dReal n[3], const dReal p[3],
                    const dReal pull[3], std::vector<Closing>& closings);
dReal SinkAt(const std::vector<Closing>& closings, dReal t);
void GravityOf(McdModelPairID pair, dVector3 gravity);
dReal ThicknessOnMesh(const _McdModel& body, const _McdModel& mesh, const dReal box[6], dReal dx,
                      dReal dy, dReal dz);
dReal FirstTouch(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal travel,
                 dReal thin, const dReal box1[6], const dReal box2[6],
                 const std::vector<dContactGeom>* known = nullptr,
                 dContactGeom* contact = nullptr);

// SafeTimeTouching.cpp
MeReal TouchingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                        MeReal step, const dReal pull[3], dReal least);
// Component i of the cross product a x b. Inline: the holds call it in their innermost loops.
inline dReal Cross(const dReal* a, const dReal* b, int i)
{
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    return a[j] * b[k] - a[k] * b[j];
}
MeReal ArrivingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                        MeReal step, dReal touch = 0.0);

// SafeTimeNewFaces.cpp
MeReal NewFaceSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& known, MeReal step);

// SafeTimeLanding.cpp
dReal UnheldDepth(McdModelPairID pair);
dReal UnheldAgainstASide(McdModelPairID pair);
bool LandsOnAFixedModel(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3]);
bool AgainstAFixedSide(McdModelPairID pair, const dContactGeom& there, const dReal gravity[3]);
dReal FaceSpread(McdModelPairID pair, const dReal gravity[3], dReal touch,
                 const dContactGeom& there, bool* uneven = nullptr);
MeReal LandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                   const dContactGeom& there);
MeReal ThinLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step,
                       const dContactGeom& there);
bool LandingContactAt(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal t,
                      const dReal box1[6], const dReal box2[6], dContactGeom& there,
                      const dContactGeom* atT = nullptr);
MeReal SlowLandingTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal travel,
                       const dReal box1[6], const dReal box2[6]);
MeReal TouchingNowSafeTime(McdModelPairID pair, const dReal gravity[3], MeReal step, dReal touch,
                           const dContactGeom& there, const dReal box1[6], const dReal box2[6]);
MeReal RoundLandingSafeTime(McdModelPairID pair, const dReal gravity[3], MeReal step,
                            dReal touch, dReal travel, dReal thin, const dReal box1[6],
                            const dReal box2[6]);

// SafeTimeTipping.cpp
MeReal TippingSafeTime(McdModelPairID pair, const std::vector<dContactGeom>& contacts,
                       MeReal step, const dReal gravity[3], bool pushed);

// SafeTimeSpinning.cpp
dReal SpinningTouch(McdModelPairID pair, MeReal step);
dReal SpinningNewFace(McdModelPairID pair, const std::vector<dContactGeom>& known, MeReal step);

} // namespace KarmaKit::SafeTimeParts
