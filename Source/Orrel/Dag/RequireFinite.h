#pragma once
// Refusing configured values that are not finite numbers: a NaN or an infinity in a position,
// scale or direction places nothing anywhere, and the object would vanish without a word.

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <string>

namespace Vl::Orrel::Dag {

// A number as the messages write it ("nan", "inf", "0.5").
std::string NumberText(float value);

// Throws Vl::Core::Debug::Exception with `<owner>: "<key>" (x;y;z) is not a finite vector` when
// a component is not finite; `owner` names the actor, as in "Camera 'Eye'".
void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector2<float>& value);
void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector3<float>& value);
void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector4<float>& value);

} // namespace Vl::Orrel::Dag
