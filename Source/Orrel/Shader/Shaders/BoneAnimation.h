#pragma once
// The skeleton, clock and matrix palette of one bone-animated compiled object: the bones read
// from a variable set (palette order by bone number), the key-framed tracks that move them, the
// named time ranges that the clock plays, and the palette of three vectors per bone that the
// vertex program's "BoneMatrix" parameter reads.
//
// Everything is sized when the skeleton is read; an update allocates nothing.

#include "Orrel/Shader/ProgramParams.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <string>
#include <vector>

namespace Vl::Orrel::Animation {
class Bone;
class ITrack;
} // namespace Vl::Orrel::Animation

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

class BoneAnimation {
public:
    // The range the clock plays on every update.
    static const char* const PlayedTrack; // "Track01"

    // No ranges, no bones, no palette; current track "Null", current time 0.
    BoneAnimation();
    BoneAnimation(const BoneAnimation&) = delete;
    BoneAnimation& operator=(const BoneAnimation&) = delete;
    ~BoneAnimation();

    // Takes the ranges in order: Time := Start (timeAtStart) or 0, Speed 1, Factor 1, Loop
    // true, not playing, Vector 0. When two ranges share a name the first stays in the table.
    void SetTrackRanges(const std::vector<TrackParam>& ranges, bool timeAtStart);

    // Reads the bones ("Bone<number>" variables holding a bone) and tracks ("Track..."
    // variables that are tracks) of the set, sorts the bones by number, links parents,
    // children and tracks, and computes the inverse bind matrices. A bone whose parent name
    // names no bone throws Vl::Core::Debug::Exception "Parent of bone: <name> not found.
    // Parent name: <parent>". Variables so named that hold no bone or are no track are passed
    // over.
    void ReadSkeleton(VariableSet& set);

    // Room for `count` vectors, the size of the program's "BoneMatrix" array: the program reads
    // that many vectors, so the palette holds count / 3 whole bones (three vectors each) and
    // vectors beyond them stay zero. A count below 0 counts as 0. The bones are packed at once
    // (before any update, each skin matrix is the identity: the rest pose), so that a mesh drawn
    // before its shader's first update keeps its shape instead of collapsing to the origin.
    void AllocatePalette(int count);

    // One clock step: selects "Track01", advances its Time by dt * Speed and wraps or clamps it
    // over [Start, End]; the curves are evaluated at Time, or at Start + Time when
    // offsetByStart. Then poses the skeleton and packs the palette.
    void Update(float dt, bool offsetByStart);

    // --- Playback control (names not in the table are ignored).
    const std::vector<std::string>& GetTrackNames() const { return mTrackNames; }
    void SetTrackFactor(const std::string& name, float value);
    void SetTrackSpeed(const std::string& name, float value);
    // Stops the current track, then plays the named one with the loop flag; restart puts its
    // Time back to its Start.
    void PlayTrack(const std::string& name, bool loop, bool restart);
    void StopTrack(const std::string& name);
    void SetTrackTime(const std::string& name, float value);
    void SetTrackVector(const std::string& name, const Vl::Core::Math::Vector3<float>& value);

    // --- State.
    // The live state of a range, or null.
    const TrackParam* FindTrack(const std::string& name) const;
    const std::string& GetCurrentTrack() const { return mCurrentTrack; }
    float GetCurrentTime() const { return mCurrentTime; }
    // Bone names and skin matrices in palette order.
    std::vector<std::string> GetBoneNames() const;
    const std::vector<Vl::Core::Math::Matrix4x4<float>>& GetSkinMatrices() const { return mSkins; }
    // The first palette vector (null without a palette) and the number of vectors.
    Vl::Core::Math::Vector4<float>* GetPalette();
    int GetPaletteSize() const { return static_cast<int>(mPalette.size()); }

private:
    TrackParam* Find(const std::string& name);
    void AdvanceClock(float dt, bool offsetByStart);
    void LinkBones();
    void ComputeWalkOrder();
    void BindPose();
    void Pose();
    void Pack();

    std::vector<std::string> mTrackNames;
    std::map<std::string, TrackParam> mTrackTable;
    std::string mCurrentTrack;
    float mCurrentTime;

    std::vector<boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>> mTracks;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mTrackMatrices;

    std::vector<boost::shared_ptr<Vl::Orrel::Animation::Bone>> mBones;
    std::vector<int> mBoneNumbers;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mSkins;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mInverseBinds;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mBindRotations;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mBindTranslations;
    std::vector<bool> mRotationKeyed;
    std::vector<bool> mTranslationKeyed;
    std::vector<int> mBoneTracks;
    std::vector<int> mParents;
    std::vector<std::vector<int>> mChildren;
    std::vector<int> mRoots;
    // The bones reachable from the roots, each after its parent (roots in roots order,
    // children in palette order), and per bone the matrix its children take as parent.
    std::vector<int> mWalkOrder;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mPassedOn;

    std::vector<Vl::Core::Math::Vector4<float>> mPalette;
};

} // namespace Vl::Orrel::Shader::Shaders
