#pragma once
// One joint of a skinned mesh's skeleton as the art data keeps it.

#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Animation {

// A reflected value: stored by value as the elements of a Variable<Bone>. Its text form (a
// registered conversion to and from std::string) is what a saved variable set holds:
//     name;parent;m0;m1;...;m15;track0;track1...
// with the sixteen initial-matrix elements in storage order, six significant digits each. The
// stored inverse is not part of the text. Names cannot contain ";": writing replaces each ";"
// by "_" and logs a warning (code 1).
class Bone : public Vl::Core::Reflection::Object {
    VL_TYPE_DECLARATION(Bone)

public:
    // Name and parent name "Null", no track names, both matrices default-constructed.
    Bone();
    Bone(const Bone& other) = default;
    Bone& operator=(const Bone& other) = default;
    ~Bone() override = default;

    const std::string& GetName() const { return mName; }
    const std::string& GetParentName() const { return mParentName; }
    void SetName(const std::string& name) { mName = name; }
    void SetParentName(const std::string& name) { mParentName = name; }

    // The bind-pose matrix and its stored inverse. The inverse changes only through
    // CalcInitMatrixInv (and by copying a bone): SetInitMatrix leaves it as it was.
    Vl::Core::Math::Matrix4x4<float>& GetInitMatrix() { return mInitMatrix; }
    const Vl::Core::Math::Matrix4x4<float>& GetInitMatrix() const { return mInitMatrix; }
    Vl::Core::Math::Matrix4x4<float>& GetInitMatrixInv() { return mInitMatrixInv; }
    const Vl::Core::Math::Matrix4x4<float>& GetInitMatrixInv() const { return mInitMatrixInv; }
    void SetInitMatrix(const Vl::Core::Math::Matrix4x4<float>& matrix) { mInitMatrix = matrix; }
    // The inverse becomes the affine inverse of the initial matrix.
    void CalcInitMatrixInv();

    // Appends a track name (duplicates and empty names are kept).
    void AddAnimationTrackName(const std::string& name) { mTrackNames.push_back(name); }
    unsigned int GetAnimationTrackCount() const
    {
        return static_cast<unsigned int>(mTrackNames.size());
    }
    // The track name at index; an index not below the count throws Debug::Exception.
    const std::string& GetAnimationTrackName(unsigned int index) const;

    const Vl::Core::Reflection::IType& GetType() const override;

private:
    std::string mName;
    std::string mParentName;
    std::vector<std::string> mTrackNames;
    Vl::Core::Math::Matrix4x4<float> mInitMatrix;
    Vl::Core::Math::Matrix4x4<float> mInitMatrixInv;
};

// Registered under the bone's own name, with no parent, no properties and no interfaces.
class Bone::BoneType : public Vl::Core::Reflection::ClassType<Bone> {
};

} // namespace Vl::Orrel::Animation
