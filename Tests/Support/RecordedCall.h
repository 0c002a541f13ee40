#pragma once
// One call the recording device and its resources received, with copies of its arguments.

#include "Core/Reflection/RefCount.h"

#include <boost/any.hpp>
#include <cstddef>
#include <string>
#include <vector>

namespace Vl::TestSupport {

enum class DeviceMethod {
#define VL_DEVICE_METHOD(Name) Name,
#include "Support/DeviceMethods.inc"
#undef VL_DEVICE_METHOD
    Count
};

// "SetState", "VertexBufferLock", ...
const char* GetMethodName(DeviceMethod method);

struct RecordedCall {
    DeviceMethod method = DeviceMethod::Count;
    // The object called: the device or the resource, as its one RefCount base, so that any
    // interface pointer to it compares equal after conversion (see IsOn).
    const Vl::Core::Reflection::RefCount* object = nullptr;
    // Copies of the arguments, in the order DeviceMethods.inc lists.
    std::vector<boost::any> arguments;

    // Argument i as T; throws boost::bad_any_cast for another type, std::out_of_range past the end.
    template <class T>
    const T& Arg(std::size_t i) const
    {
        return boost::any_cast<const T&>(arguments.at(i));
    }
    bool IsOn(const Vl::Core::Reflection::RefCount* other) const { return object == other; }
};

} // namespace Vl::TestSupport
