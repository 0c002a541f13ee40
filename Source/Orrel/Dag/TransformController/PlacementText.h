#pragma once
// The configuration elements the keyboard controllers put on the clipboard.

#include "Core/Math/Vector3.h"

#include <string>

namespace Vl::Orrel::Dag::TransformControllers {

// "<name>x;y;z</name>", each component as the stream writes a float.
std::string VectorElement(const std::string& name, const Vl::Core::Math::Vector3<float>& value);

} // namespace Vl::Orrel::Dag::TransformControllers
