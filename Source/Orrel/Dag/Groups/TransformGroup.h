#pragma once
// A group with a local transform: the walk pushes it before the children and pops it after, so
// everything below is placed by the product of the matrices above. Also a drawable, through which
// other actors read and set the pose of the whole subtree; it draws nothing itself.

#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/IDrawable.h"

#include "Core/Math/Vector4.h"

namespace Vl::Orrel::Dag::Groups {

// Configuration keys, besides "Parent":
//   "Position"  Vector3, default (0, 0, 0): translation of the local matrix;
//   "Rotation"  Vector4, default (0, 1, 0, 0): axis in x, y, z and angle in w, configured in
//               degrees; Configure turns w into radians in place, and w is in radians ever after;
//   "Scale"     Vector3, default (1, 1, 1): factors applied to the matrix columns, i.e. along the
//               parent's axes after the rotation;
//   "Direction" Vector3, default (0, 0, 1): forward axis; orients the group when the angle lies
//               within +-0.0001 radians.
// Messages: "SetPosition" (Vector3), "AddPosition" (Vector3), "RotateY" (float, radians, about
// the parent's y axis through the parent's origin). A value of another type throws
// boost::bad_any_cast and leaves the pose unchanged.
//
// The pose is kept in several forms at once (matrix, position, axis and angle, quaternion,
// scale, direction); only the matrix places the children. Each operation says what it updates.
class VL_DAG_API TransformGroup : public Group, public IDrawable {
public:
    VL_TYPE_DECLARATION(TransformGroup)

    // The defaults above, the identity matrix and the identity quaternion.
    TransformGroup();
    ~TransformGroup() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // With reload false a "Position", "Rotation", "Scale" or "Direction" that is not finite is
    // refused first ("... is not a finite vector"). Group::Configure (attaching), then with
    // reload false: converts the angle to radians and
    // builds the matrix from the rotation (the direction becomes the matrix's third row), or,
    // for an angle within +-0.0001, from the direction (the rotation is read back from the
    // matrix). In the direction branch a direction parallel to the y axis takes z as its up
    // axis, and a zero direction leaves the identity orientation and becomes (0, 0, 1).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void InitializeMessageMap() override;

    // Group bounds and culling with the children placed by world x local.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;

    // --- IDrawable
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    // The local matrix.
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // Position and the matrix's translation; nothing else.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    // Quaternion, axis and angle, and the matrix (rotation, scaled columns, position); the
    // direction is left as it is.
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    // Direction and the matrix (oriented by it, scaled columns); the rotation and quaternion are
    // read back. A direction parallel to the y axis takes z as its up axis; a zero direction
    // turns the group to the identity orientation, looking along +z, and becomes (0, 0, 1).
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    // The matrix; position, rotation, quaternion, direction (third row) and scale (row lengths)
    // are read back from it.
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    // Both the empty list.
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    // False.
    bool IsAuxiliary() override;
    // Both do nothing: the group draws nothing.
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    // False.
    bool Pick(int x, int y) override;

    // --- Message handlers
    void OnSetPosition(const Vl::Core::Engine::Identifier& sender, boost::any& value);
    void OnAddPosition(const Vl::Core::Engine::Identifier& sender, boost::any& value);
    void OnRotateY(const Vl::Core::Engine::Identifier& sender, boost::any& value);

    // Axis in x, y, z and angle in w (radians once configured).
    const Vl::Core::Math::Vector4<float>& GetAxisAngle() const { return mRotation; }
    const Vl::Core::Math::Vector3<float>& GetScale() const { return mScale; }

private:
    void ScaleColumns();
    // "Rotation" := axis and angle of the local matrix's rotation.
    void ReadRotationBack();
    // quaternion := the rotation of "Rotation".
    void UpdateQuaternion();

    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Vector4<float> mRotation{0.0f, 1.0f, 0.0f, 0.0f};
    Vl::Core::Math::Vector3<float> mScale{1.0f, 1.0f, 1.0f};
    Vl::Core::Math::Vector3<float> mDirection{0.0f, 0.0f, 1.0f};
    Vl::Core::Math::Matrix4x4<float> mLocal;
    Vl::Core::Math::Quaternion<float> mQuaternion;
    std::vector<Vl::Core::Math::Vector3<float>> mVertices;
};

} // namespace Vl::Orrel::Dag::Groups
