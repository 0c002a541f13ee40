// Text conversions of animation keys registered with the core library: the Bezier rotation key
// to and from its five-number text "time;axis x;axis y;axis z;angle" (Core/Math/KeyText.h),
// which is how tracks write and read such keys.

#include "Core/Math/InterpolatorBezier.h"
#include "Core/Math/KeyText.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/ValueType.h"

#include <boost/any.hpp>
#include <string>

namespace Vl::Orrel::Animation {

namespace {

using Vl::Core::Reflection::ConversionRegistration;
using Vl::Core::Reflection::GetTypeOf;
using BezierRotationKey =
    Vl::Core::Math::InterpolatorBezier<float, Vl::Core::Math::Quaternion<float>>::Key;

// The key class must be a registered type before a conversion can name it; the statics below
// are built in this order at load and removed in reverse order at unload.
const Vl::Core::Reflection::ValueType<BezierRotationKey> sBezierRotationKeyType;

const ConversionRegistration sBezierRotationKeyToText(
    [](const boost::any& value) {
        BezierRotationKey key = boost::any_cast<const BezierRotationKey&>(value);
        return boost::any(Vl::Core::Math::WriteKeyText(key));
    },
    GetTypeOf<BezierRotationKey>(), GetTypeOf<std::string>());

const ConversionRegistration sTextToBezierRotationKey(
    [](const boost::any& value) {
        return boost::any(*Vl::Core::Math::ReadKeyText<BezierRotationKey>(
            boost::any_cast<const std::string&>(value)));
    },
    GetTypeOf<std::string>(), GetTypeOf<BezierRotationKey>());

} // namespace

} // namespace Vl::Orrel::Animation
