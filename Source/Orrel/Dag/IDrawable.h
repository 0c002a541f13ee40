#pragma once
// A scene object with a pose that takes part in rendering: meshes, lights, cameras, particle
// systems, sensors and transform groups.

#include "Orrel/Dag/ISceneGraphObject.h"

#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

#include <vector>

namespace Vl::Orrel::Dag {

class Bucket;
class ICamera;
class Sorter;

class VL_DAG_API IDrawable : public virtual ISceneGraphObject {
public:
    // World position: the translation of the world transform (a camera: its eye).
    virtual const Vl::Core::Math::Vector3<float>& GetPosition() = 0;
    virtual const Vl::Core::Math::Quaternion<float>& GetRotation() = 0;
    // Forward axis: the third row of the world transform.
    virtual const Vl::Core::Math::Vector3<float>& GetDirection() = 0;
    // World transform; a camera answers its view matrix.
    virtual const Vl::Core::Math::Matrix4x4<float>& GetTransform() = 0;
    virtual void SetPosition(const Vl::Core::Math::Vector3<float>& position) = 0;
    virtual void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) = 0;
    virtual void SetDirection(const Vl::Core::Math::Vector3<float>& direction) = 0;
    // Sets the whole pose (the physics body calls it every frame).
    virtual void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) = 0;
    // Three positions per triangle, in the drawable's own space.
    virtual const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() = 0;
    // Vertex positions in the drawable's own space.
    virtual const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() = 0;
    // True for cameras, lights, particle systems and sensors.
    virtual bool IsAuxiliary() = 0;
    // Called by the culler once per sorter entry it lets through: generate the per-instance
    // shader variables and submit the compiled objects to the bucket.
    virtual void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                        boost::intrusive_ptr<Bucket>& bucket,
                        const Vl::Core::Math::Matrix4x4<float>& world) = 0;
    // Called by the render walk for a visible drawable: a drawable that takes part in the pass
    // enters itself into the sorter with `world` (Sorter::Add).
    virtual void AddToSorter(boost::intrusive_ptr<ICamera>& camera,
                             boost::intrusive_ptr<Sorter>& sorter,
                             const Vl::Core::Math::Matrix4x4<float>& world) = 0;
    // The mesh answers true, every other drawable false.
    virtual bool Pick(int x, int y) = 0;
};

} // namespace Vl::Orrel::Dag
