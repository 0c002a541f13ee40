/*
 * Builds the name table from the same DeviceMethods.inc list that defines DeviceMethod, so each
 * name sits at its enum value's index.
 */
#include "Support/RecordedCall.h"

#include "Core/Debug/Log.h"
#include "Support/DeviceContext.h"

#include <iterator>

namespace Vl::TestSupport {

namespace {

constexpr const char* MethodNames[] = {
#define VL_DEVICE_METHOD(Name) #Name,
#include "Support/DeviceMethods.inc"
#undef VL_DEVICE_METHOD
};
static_assert(std::size(MethodNames) == std::size_t(DeviceMethod::Count), "one name per method");

} // namespace

const char* GetMethodName(DeviceMethod method)
{
    const int index = int(method);
    // Values outside the table, including Count, give an empty string instead of reading past the
    // end.
    return index >= 0 && index < int(DeviceMethod::Count) ? MethodNames[index] : "";
}

void DeviceContext::Fail(const std::string& function, const std::string& message)
{
    // Level 2 is the lowest code that LoggedFailures counts as a failure.
    Vl::Core::Debug::LogSend(2, function, __FILE__, __LINE__, "RecordingDevice: " + message);
}

} // namespace Vl::TestSupport
