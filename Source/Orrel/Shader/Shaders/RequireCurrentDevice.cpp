#include "Orrel/Shader/Shaders/RequireCurrentDevice.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Shader::Shaders {

boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>
RequireCurrentDevice(const std::string& kind, const Vl::Core::Engine::Identifier& id)
{
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = Vl::Orrel::Dag::GetCurrentDevice();
    if (!device) {
        // Programs and device resources live on the device that the universe binds, so the
        // universe must be configured before the actors that compile against it.
        VL_THROW(kind + " \"" + id.GetText() +
                 "\" configured before any rendering device is current: configure the universe "
                 "first.");
    }
    return device;
}

} // namespace Vl::Orrel::Shader::Shaders
