/*
 * Keeps one process-wide device: SetCurrentDevice replaces it and GetCurrentDevice returns a copy
 * of the pointer, null until a device is set.
 */
#include "Orrel/Dag/CurrentDevice.h"

namespace Vl::Orrel::Dag {

namespace {
boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& CurrentDevice()
{
    // A function-local static, made on first use, so callers during static initialization still
    // find it.
    static boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device;
    return device;
}
} // namespace

boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetCurrentDevice()
{
    return CurrentDevice();
}

void SetCurrentDevice(const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    CurrentDevice() = device;
}

} // namespace Vl::Orrel::Dag
