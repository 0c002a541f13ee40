/*
 * Turns a skeleton's bone and track variables into a palette of skinning matrices for a shader
 * program. ReadSkeleton scans a variable set once, builds per-bone parallel arrays, links parents
 * and tracks, fixes a parent-first walk order and computes inverse bind matrices. SetTrackRanges
 * supplies the named time ranges that the clock uses, and AllocatePalette sizes the output
 * palette. Each Update then advances the clock, samples every track at the same time, poses the
 * bones along the walk order and packs the results into the palette, which GetPalette hands out.
 */
#include "Orrel/Shader/Shaders/BoneAnimation.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Animation/ITrack.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace Vl::Orrel::Shader::Shaders {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vl::Orrel::Animation::Bone;
using Vl::Orrel::Animation::ITrack;

// Serves as the parent name that marks a root bone and as the current-track value meaning no track
// is current.
const char* const NullTrack = "Null";
const std::string BonePrefix = "Bone";
const std::string TrackPrefix = "Track";

// A text shorter than the prefix compares only its own length against it and so never matches.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The number after "Bone" as the C text-to-integer conversion reads it (leading digits, 0 when
// there are none), held within the range of int.
int BoneNumber(const std::string& name)
{
    // For "Bone12" strtol reads 12; for "BoneX" it reads no digits and gives 0. The clamp keeps a
    // long beyond int from being narrowed.
    const std::string digits = name.substr(BonePrefix.size());
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The time moved back into [start, end] by whole lengths, as repeated wrapping would (without
// looping for a step that spans many lengths). A range without length holds the time at start.
float WrapTime(float time, float start, float end)
{
    // A negative or NaN length fails the test below and holds the time at start.
    const float length = end - start;
    if (!(length > 0.0f)) {
        return start;
    }
    // Example with start 0 and end 2: time 7 gives ceil(5 / 2) = 3 lengths back, so 1. A time
    // exactly at end is left there, not moved to start.
    if (time > end) {
        time -= std::ceil((time - end) / length) * length;
    }
    if (time < start) {
        time += std::ceil((start - time) / length) * length;
    }
    // Catches rounding from the divisions that could leave the result just outside the range.
    return std::clamp(time, start, end);
}

} // namespace

// The track AdvanceClock advances on every call, whatever PlayTrack last chose.
const char* const BoneAnimation::PlayedTrack = "Track01";

BoneAnimation::BoneAnimation() : mCurrentTrack(NullTrack), mCurrentTime(0.0f) {}

BoneAnimation::~BoneAnimation() = default;

void BoneAnimation::SetTrackRanges(const std::vector<TrackParam>& ranges, bool timeAtStart)
{
    // Each range is taken by value, so the caller's list keeps its fields while the stored copy
    // gets fresh playback state.
    for (TrackParam range : ranges) {
        range.Time = timeAtStart ? range.Start : 0.0f;
        range.Speed = 1.0f;
        range.Factor = 1.0f;
        range.Loop = true;
        range.Playing = false;
        range.Vector = Vl::Core::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        mTrackNames.push_back(range.Name);
        mTrackTable.emplace(range.Name, range);
    }
}

void BoneAnimation::ReadSkeleton(VariableSet& set)
{
    const unsigned int count = set.GetVariableCount();
    for (unsigned int index = 0; index < count; ++index) {
        boost::intrusive_ptr<IVariable> variable = set.GetVariable(index);
        const std::string& name = variable->GetDescription().Name;
        if (StartsWith(name, BonePrefix)) {
            const auto* bones = dynamic_cast<const Variable<Bone>*>(variable.get());
            if (bones == nullptr || bones->GetSize() < 1) {
                continue; // named like a bone but holds none
            }
            // The bone is copied out of the variable, so later changes to the set do not reach it.
            auto bone = boost::make_shared<Bone>(bones->GetElements()[0]);
            bone->CalcInitMatrixInv();
            Matrix rotation = bone->GetInitMatrix();
            // Zeroing m[12..14] drops the translation row, leaving the bind rotation. The
            // translation goes into its own matrix, so Pose can replace either half with track
            // keys.
            rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
            Matrix translation;
            translation.SetTranslation(bone->GetInitMatrix().m[12], bone->GetInitMatrix().m[13],
                                       bone->GetInitMatrix().m[14]);
            mBones.push_back(bone);
            mBoneNumbers.push_back(BoneNumber(name));
            mSkins.emplace_back();
            mInverseBinds.emplace_back();
            mBindRotations.push_back(rotation);
            mBindTranslations.push_back(translation);
            mRotationKeyed.push_back(false);
            mTranslationKeyed.push_back(false);
            mChildren.emplace_back();
        } else if (StartsWith(name, TrackPrefix)) {
            if (auto* track = dynamic_cast<ITrack*>(variable.get())) {
                mTracks.emplace_back(track);
                mTrackMatrices.emplace_back();
            }
        }
    }

    // Palette order: ascending bone number, equal numbers in scan order.
    const std::size_t bones = mBones.size();
    // Only these four arrays are swapped because the other per-bone arrays still hold identical
    // default entries at this point.
    for (std::size_t t = 0; t + 1 < bones; ++t) {
        for (std::size_t i = t + 1; i < bones; ++i) {
            if (mBoneNumbers[i] < mBoneNumbers[t]) {
                std::swap(mBones[i], mBones[t]);
                std::swap(mBoneNumbers[i], mBoneNumbers[t]);
                std::swap(mBindRotations[i], mBindRotations[t]);
                std::swap(mBindTranslations[i], mBindTranslations[t]);
            }
        }
    }
    // These three calls depend on each other in order: the walk order needs the parent and child
    // links, and the bind pose needs the walk order.
    LinkBones();
    ComputeWalkOrder();
    BindPose();
}

void BoneAnimation::LinkBones()
{
    const int bones = static_cast<int>(mBones.size());
    mParents.assign(bones, -1);
    mBoneTracks.assign(bones, -1);
    for (int b = 0; b < bones; ++b) {
        const Bone& bone = *mBones[b];
        const std::string& parentName = bone.GetParentName();
        if (parentName == NullTrack) {
            mRoots.push_back(b);
        } else {
            int parent = -1;
            for (int p = 0; p < bones && parent < 0; ++p) {
                if (mBones[p]->GetName() == parentName) {
                    parent = p;
                }
            }
            if (parent < 0) {
                // A bone whose named parent is not in the skeleton aborts the whole read.
                VL_THROW_AT("Orrel\\Shader\\Shaders\\DefaultBoneCompiled", 454,
                            "Parent of bone: " + bone.GetName() +
                                " not found. Parent name: " + parentName);
            }
            mParents[b] = parent;
        }
        if (bone.GetAnimationTrackCount() > 0) {
            // Only the bone's first animation track is used. It binds to the first scanned track
            // with that exact name, and the keyed flags come from that track.
            const std::string& trackName = bone.GetAnimationTrackName(0);
            for (std::size_t t = 0; t < mTracks.size(); ++t) {
                if (mTracks[t]->GetDescription().Name == trackName) {
                    mBoneTracks[b] = static_cast<int>(t);
                    mRotationKeyed[b] = mTracks[t]->HasRotationKeys();
                    mTranslationKeyed[b] = mTracks[t]->HasTranslationKeys();
                    break;
                }
            }
        }
    }
    for (int b = 0; b < bones; ++b) {
        for (int c = 0; c < bones; ++c) {
            if (mParents[c] == b) {
                mChildren[b].push_back(c);
            }
        }
    }
}

void BoneAnimation::ComputeWalkOrder()
{
    // Depth first from each root, children in palette order. A bone on a parent cycle (its own
    // parent, say) is reached from no root and keeps the identity as skin matrix.
    std::vector<int> stack;
    for (int root : mRoots) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int bone = stack.back();
            stack.pop_back();
            mWalkOrder.push_back(bone);
            const std::vector<int>& children = mChildren[bone];
            // Children are pushed in reverse so they pop in palette order, and every parent is
            // emitted before its children.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    mPassedOn.assign(mBones.size(), Matrix());
}

void BoneAnimation::BindPose()
{
    for (int bone : mWalkOrder) {
        const Matrix parent = mParents[bone] < 0 ? Matrix() : mPassedOn[mParents[bone]];
        // Row-vector order: the bone's local bind matrix comes first and the parent's accumulated
        // matrix second.
        const Matrix world = mBones[bone]->GetInitMatrix() * parent;
        mPassedOn[bone] = world;
        Matrix inverse = world;
        inverse.Inverse(true);
        mInverseBinds[bone] = inverse;
    }
}

void BoneAnimation::AllocatePalette(int count)
{
    // A negative count gives an empty palette, for which GetPalette returns null.
    mPalette.assign(static_cast<std::size_t>(std::max(count, 0)), Vl::Core::Math::Vector4<float>());
    // Example: 100 vectors hold 33 whole bones; the one left over stays zero-initialised.
    const std::size_t room = mPalette.size() / 3;
    if (mSkins.size() > room) {
        VL_LOG(1, "Warning: the skeleton has " + std::to_string(mSkins.size()) +
                      " bones but the program's \"BoneMatrix\" holds " + std::to_string(room) +
                      " (three vectors each); bones from " + std::to_string(room) +
                      " on are not passed to the program.");
    }
    // Packing right away means the palette holds the current skins before the first Update.
    Pack();
}

void BoneAnimation::Update(float dt, bool offsetByStart)
{
    AdvanceClock(dt, offsetByStart);
    // Every track is sampled before Pose, because Pose reads each bone's track matrix by index.
    for (std::size_t t = 0; t < mTracks.size(); ++t) {
        mTrackMatrices[t] = mTracks[t]->GetTransform(mCurrentTime);
    }
    Pose();
    Pack();
}

void BoneAnimation::AdvanceClock(float dt, bool offsetByStart)
{
    mCurrentTrack = PlayedTrack;
    TrackParam* range = Find(mCurrentTrack);
    if (range == nullptr) {
        return;
    }
    // Example with start 2, end 5, time 4.5, dt 1 and speed 1: 5.5 wraps to 2.5 when looping, or
    // stays at 5 when not. Factor, Playing and Vector are not read here.
    range->Time += dt * range->Speed;
    if (range->Loop) {
        range->Time = WrapTime(range->Time, range->Start, range->End);
    } else if (range->Time > range->End) {
        range->Time = range->End;
    } else if (range->Time < range->Start) {
        range->Time = range->Start;
    }
    // Time already lies within [Start, End], so offsetByStart adds Start a second time, giving
    // Start + Time.
    mCurrentTime = offsetByStart ? range->Start + range->Time : range->Time;
}

void BoneAnimation::Pose()
{
    for (int bone : mWalkOrder) {
        const Matrix parent = mParents[bone] < 0 ? Matrix() : mPassedOn[mParents[bone]];
        const int track = mBoneTracks[bone];
        if (track < 0) {
            // A bone without a track gets the identity as its skin and hands its parent's matrix,
            // not its own, on to its children.
            mSkins[bone] = Matrix();
            mPassedOn[bone] = parent;
            continue;
        }
        Matrix local = mTrackMatrices[track];
        // A track that has no keys of one kind gets that half from the bind pose. With neither
        // kind keyed and an identity track, local is rotation times translation, which is the bind
        // matrix, so the skin comes out as the identity.
        if (!mRotationKeyed[bone]) {
            local = mBindRotations[bone] * local;
        }
        if (!mTranslationKeyed[bone]) {
            local = local * mBindTranslations[bone];
        }
        const Matrix world = local * parent;
        // The inverse bind matrix first takes a vertex out of its bind-space position, then world
        // applies the current pose.
        mSkins[bone] = mInverseBinds[bone] * world;
        mPassedOn[bone] = world;
    }
}

void BoneAnimation::Pack()
{
    // The first three columns of each skin matrix, as many whole bones as the palette holds.
    const std::size_t bones = std::min(mSkins.size(), mPalette.size() / 3);
    for (std::size_t k = 0; k < bones; ++k) {
        const float* m = mSkins[k].m;
        // Each vector holds one matrix column with its translation-row entry in w, so dotting (x,
        // y, z, 1) with the three vectors gives the transformed point.
        mPalette[3 * k] = Vl::Core::Math::Vector4<float>(m[0], m[4], m[8], m[12]);
        mPalette[3 * k + 1] = Vl::Core::Math::Vector4<float>(m[1], m[5], m[9], m[13]);
        mPalette[3 * k + 2] = Vl::Core::Math::Vector4<float>(m[2], m[6], m[10], m[14]);
    }
}

TrackParam* BoneAnimation::Find(const std::string& name)
{
    const auto found = mTrackTable.find(name);
    return found == mTrackTable.end() ? nullptr : &found->second;
}

const TrackParam* BoneAnimation::FindTrack(const std::string& name) const
{
    const auto found = mTrackTable.find(name);
    return found == mTrackTable.end() ? nullptr : &found->second;
}

void BoneAnimation::SetTrackFactor(const std::string& name, float value)
{
    if (TrackParam* range = Find(name)) {
        range->Factor = value;
    }
}

void BoneAnimation::SetTrackSpeed(const std::string& name, float value)
{
    if (TrackParam* range = Find(name)) {
        range->Speed = value;
    }
}

void BoneAnimation::PlayTrack(const std::string& name, bool loop, bool restart)
{
    // The current track is cleared only when its range is found; the named track then becomes
    // current only if it exists.
    if (mCurrentTrack != NullTrack) {
        if (TrackParam* current = Find(mCurrentTrack)) {
            current->Playing = false;
            mCurrentTrack = NullTrack;
        }
    }
    if (TrackParam* range = Find(name)) {
        if (restart) {
            range->Time = range->Start;
        }
        range->Loop = loop;
        range->Playing = true;
        mCurrentTrack = range->Name;
    }
}

void BoneAnimation::StopTrack(const std::string& name)
{
    // Clears the current track whichever existing track is named, not only when it is the current
    // one.
    if (TrackParam* range = Find(name)) {
        range->Playing = false;
        mCurrentTrack = NullTrack;
    }
}

void BoneAnimation::SetTrackTime(const std::string& name, float value)
{
    if (TrackParam* range = Find(name)) {
        range->Time = value;
    }
}

void BoneAnimation::SetTrackVector(const std::string& name,
                                   const Vl::Core::Math::Vector3<float>& value)
{
    if (TrackParam* range = Find(name)) {
        range->Vector = value;
    }
}

std::vector<std::string> BoneAnimation::GetBoneNames() const
{
    std::vector<std::string> names;
    for (const auto& bone : mBones) {
        names.push_back(bone->GetName());
    }
    return names;
}

Vl::Core::Math::Vector4<float>* BoneAnimation::GetPalette()
{
    return mPalette.empty() ? nullptr : mPalette.data();
}

} // namespace Vl::Orrel::Shader::Shaders
