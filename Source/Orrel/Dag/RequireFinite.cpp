/*
 * Formats and checks configured float vectors. Each RequireFinite overload passes its components
 * in x, y, z, w order to one helper, which builds the message text and throws.
 */
#include "Orrel/Dag/RequireFinite.h"

#include "Core/Debug/Exception.h"

#include <cmath>
#include <initializer_list>
#include <sstream>

namespace Vl::Orrel::Dag {

namespace {

void Require(const std::string& owner, const char* key, std::initializer_list<float> components)
{
    bool finite = true;
    std::string text;
    for (float component : components) {
        // Every component is still formatted after a failure, so the message shows the whole
        // vector, as in (1;nan;0).
        finite = finite && std::isfinite(component);
        text += (text.empty() ? "" : ";") + NumberText(component);
    }
    if (!finite) {
        VL_THROW(owner + ": \"" + key + "\" (" + text + ") is not a finite vector");
    }
}

} // namespace

std::string NumberText(float value)
{
    std::ostringstream stream;
    // Default stream formatting keeps six significant digits, so 0.1234567 prints as 0.123457.
    stream << value;
    return stream.str();
}

void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector2<float>& value)
{
    Require(owner, key, {value.x, value.y});
}

void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector3<float>& value)
{
    Require(owner, key, {value.x, value.y, value.z});
}

void RequireFinite(const std::string& owner, const char* key,
                   const Vl::Core::Math::Vector4<float>& value)
{
    Require(owner, key, {value.x, value.y, value.z, value.w});
}

} // namespace Vl::Orrel::Dag
