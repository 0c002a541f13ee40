#pragma once
// A camera: a drawable with a view volume. Implementations list both ICamera and IDrawable in
// their reflected type, since other code asks cameras for their pose as an IDrawable.

#include "Orrel/Dag/IDrawable.h"

#include "Core/Engine/Identifier.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Dag {

class VL_DAG_API ICamera : public virtual IDrawable {
public:
    // The view volume for culling, as of the last Update.
    virtual const Vl::Core::Math::Frustum<float>& GetFrustumPlanes() = 0;
    virtual const Vl::Core::Math::Matrix4x4<float>& GetProjection() = 0;
    // The projection with the far plane at infinity.
    virtual const Vl::Core::Math::Matrix4x4<float>& GetProjectionInfinite() = 0;
    // The back-buffer size in pixels; the universe passes it before every pass of every frame.
    virtual void SetViewportSize(int width, int height) = 0;
    // Recomputes view, frustum and projections for the current mode.
    virtual void Update() = 0;
    // Distance to the look-at point.
    virtual void SetDistance(float distance) = 0;
    virtual float GetDistance() = 0;
    virtual const Vl::Core::Math::Vector3<float>& GetLookAt() = 0;
    // The followed drawable; null when none.
    virtual boost::intrusive_ptr<IDrawable>& GetTarget() = 0;
    // Handlers of the messages "RotateY", "RotateX", "SetDistance" and "AddDistance"; the value
    // holds a float (radians for the rotations).
    virtual void OnRotateY(const Vl::Core::Engine::Identifier& sender, boost::any& value) = 0;
    virtual void OnRotateX(const Vl::Core::Engine::Identifier& sender, boost::any& value) = 0;
    virtual void OnSetDistance(const Vl::Core::Engine::Identifier& sender, boost::any& value) = 0;
    virtual void OnAddDistance(const Vl::Core::Engine::Identifier& sender, boost::any& value) = 0;
};

} // namespace Vl::Orrel::Dag
