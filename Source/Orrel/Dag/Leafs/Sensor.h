#pragma once
// An invisible axis-aligned box volume: its box is its bounds, and it offers the box as geometry
// (eight corner points, twelve triangles) for collision shapes.

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Leaf.h"

namespace Vl::Orrel::Dag::Leafs {

// Configuration keys: "Position" (answered by GetPosition; no part in the box), "Min" and "Max"
// (the box corners; the empty box when not given), "RenderBB" false (draw the box outline in red
// during the walk). Plus the Leaf's "Parent".
//
// The vertex lists are built once, at configuration. SetPosition and SetDirection are corner
// setters (minimum and maximum): they move the bounds but not the lists. The sensor never enters
// the sorter.
class VL_DAG_API Sensor : public Leaf, public virtual IDrawable {
public:
    VL_TYPE_DECLARATION(Sensor)

    Sensor();
    ~Sensor() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Leaf::Configure, then (reload false) the box from "Min" and "Max" and both vertex lists.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The actor's activity flag.
    virtual bool GetActive();
    virtual void SetActive(bool active);

    // The current box, untransformed, for every type and matrix.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    bool HasBounds(int boundsType) override;

    // --- IDrawable
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // position = minimum corner = v.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    // Stores the rotation and its matrix; the position becomes zero. The box does not turn.
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    // maximum corner = v; the direction itself does not change.
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    // Three corners per triangle, twelve triangles.
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    // The eight corners (corner i takes the maximum x for bit 0, y for bit 1, z for bit 2).
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    bool IsAuxiliary() override;
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Never touches the sorter; draws the outline at once when "RenderBB" is on.
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    bool Pick(int x, int y) override;

private:
    Vl::Core::Math::Box<float> mBox;
    Vl::Core::Math::Box<float> mConfigured;
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Vector3<float> mDirection;
    Vl::Core::Math::Matrix4x4<float> mTransform;
    Vl::Core::Math::Quaternion<float> mRotation;
    std::vector<Vl::Core::Math::Vector3<float>> mCorners;
    std::vector<Vl::Core::Math::Vector3<float>> mTriangleVertices;
    bool mRenderBox = false;
};

} // namespace Vl::Orrel::Dag::Leafs
