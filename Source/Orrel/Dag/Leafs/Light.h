#pragma once
// A light source leaf: a colour and a pose, entered into the sorter like any drawable so that
// drawn objects can find their nearest lights.

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Leaf.h"

#include "Core/Math/Vector4.h"

namespace Vl::Orrel::Dag::Leafs {

// Configuration keys: "Position" (0, 0, 0; writes the position only), "Direction" (0, 0, 1;
// applied as SetDirection does), "Color" (1, 1, 1, 1), "RenderBB" false (draw a marker box),
// "BBSize" 10 (edge of the marker cube). Plus the Leaf's "Parent".
//
// A light that hangs under a group takes the world matrix handed down to it as its pose, at every
// place the render walk reaches it, also where its group lies out of view; a light that records no
// parent group (a universe root) keeps its own pose. Each place is a sorter entry of its own, and
// the sorter's nearest-light lookup puts the light at the place nearest the object it lights.
// Only an active light (Actor::IsActive) enters the sorter, so a deactivated light gives no light.
class VL_DAG_API Light : public Leaf, public virtual IDrawable {
public:
    VL_TYPE_DECLARATION(Light)

    Light();
    Light(const Light& other);
    Light& operator=(const Light& other) = default;
    ~Light() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The Leaf's Configure (attaching to "Parent"); with reload false a "Position" or "Direction"
    // that is not finite is refused first ("... is not a finite vector").
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // Takes `world` as its pose (SetTransform), then becomes visible.
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;

    // --- IDrawable
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // Moves the light and rebuilds the transform looking along the direction; the rotation
    // stays as it was.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    // The transform becomes the rotation alone, which puts the light at the origin.
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    // Rebuilds the transform looking along the direction (up (0, 1, 0), another axis when the
    // direction is vertical) and the rotation from it. A zero direction becomes (0, 0, 1).
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    // The whole pose from the matrix: rotation, direction (third row), position (fourth row).
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    bool IsAuxiliary() override;
    // Draws the marker (a cube of edge "BBSize" and a smaller box on its forward face, as lines)
    // at the place `world` stands for (see PoseAt) when "RenderBB" is on; otherwise nothing.
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // When the actor is active: enters the light with `world` and, under a group, takes the pose
    // of that place (the last place entered stays the light's pose).
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    bool Pick(int x, int y) override;

    const Vl::Core::Math::Vector4<float>& GetColor() const { return mColor; }

    // True when the light hangs under a group, which hands it its pose.
    bool IsPlacedByGroup();
    // The light's pose at the place a sorter entry's matrix stands for: the matrix itself under a
    // group, the light's own transform otherwise.
    const Vl::Core::Math::Matrix4x4<float>& PoseAt(const Vl::Core::Math::Matrix4x4<float>& world);
    // The light's position at that place: the matrix's translation under a group, the light's
    // own position otherwise.
    Vl::Core::Math::Vector3<float> PositionAt(const Vl::Core::Math::Matrix4x4<float>& world);
    // Puts the light at that place (SetTransform) when it hangs under a group; otherwise nothing.
    void MoveTo(const Vl::Core::Math::Matrix4x4<float>& world);

    // True while any light leaf exists: walks look for lights in hidden subtrees only then.
    static bool AnyLightExists();

private:
    void ApplyDirection();

    Vl::Core::Math::Vector3<float> mDirection{0.0f, 0.0f, 1.0f};
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Vector4<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vl::Core::Math::Quaternion<float> mRotation;
    Vl::Core::Math::Matrix4x4<float> mTransform;
    std::vector<Vl::Core::Math::Vector3<float>> mVertices;
    bool mRenderBox = false;
    float mBoxSize = 10.0f;
};

} // namespace Vl::Orrel::Dag::Leafs
