#pragma once
// The per-object values a drawn object hands to its shader programs: matrices, time, a random
// value, camera values and light values, each put into a per-instance variable set under its
// standard name (every one an External variable).

#include "Core/Math/Matrix4x4.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Dag {
class ICamera;
class IDrawable;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Shader {

class VariableSet;

// The light's view volume that "LightMatrix<i>" projects into: a square view with a quarter-turn
// field of view. A picture taken from a light for programs to look up through that matrix
// (the shadow map) is taken with this projection.
constexpr float LightFieldOfView = 3.14159265f / 2.0f;
constexpr float LightNearPlane = 0.1f;
constexpr float LightFarPlane = 100000.0f;

// Sets, in this order: "WorldScaleMatrixI", "WorldMatrix", "ViewMatrix", "ProjectionMatrix",
// "WorldViewMatrix", "ViewProjectionMatrix", "WorldViewProjectionMatrix",
// "WorldViewProjectionInfMatrix", "WorldMatrixIT", "ViewMatrixT", "WorldViewMatrixIT",
// "SystemTime" (tick count in seconds), "SystemTime01" (its fraction) and "RandomValue" (0..1;
// the core library's generator is seeded with the calendar time in whole seconds on every call,
// so calls within one second agree). A set filled again only has its values overwritten.
void GenerateMatrices(const Vl::Core::Math::Matrix4x4<float>& world,
                      const Vl::Core::Math::Matrix4x4<float>& view,
                      const Vl::Core::Math::Matrix4x4<float>& projection,
                      const Vl::Core::Math::Matrix4x4<float>& infiniteProjection,
                      boost::shared_ptr<VariableSet>& set);

// Sets the camera's position and direction (w = 1), the inverted direction, and the three in the
// drawn object's space, which is read from the set's "WorldMatrix" (GenerateMatrices first; a set
// without one is treated as having the identity). The drawable is not read.
void GenerateCamera(const boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                    boost::shared_ptr<VariableSet>& set);

// For light i of the list: "LightPosition<i>", "LightDirection<i>", "LightDirectionI<i>", their
// object-space forms, "LightMatrix<i>" (drawable's transform x light view x 90-degree square
// projection x half scale) and, for a light leaf only, "LightColor<i>". An empty list sets
// nothing. The camera is not read; null entries are skipped.
// World space -> the light's view -> light clip space -> texture range: the part of
// "LightMatrix<i>" that follows the drawable's own transform. The shadow map is looked up with
// this matrix of the light it was rendered from.
Vl::Core::Math::Matrix4x4<float> LightViewToTexture(Vl::Orrel::Dag::IDrawable& light);

// Element 0 of the set's first "WorldMatrix", or the identity when it has none.
Vl::Core::Math::Matrix4x4<float> WorldMatrixOf(VariableSet& set);

void GenerateLights(const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>>& lights,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                    boost::shared_ptr<VariableSet>& set);

} // namespace Vl::Orrel::Shader
