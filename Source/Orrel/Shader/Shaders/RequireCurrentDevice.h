#pragma once
// The current rendering device, for actors that need one while they are configured.

#include "Core/Engine/Identifier.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader::Shaders {

// The current device (Dag::GetCurrentDevice). When none is current yet, throws
// Vl::Core::Debug::Exception naming the actor: `kind` "File program", id "Water" gives
// File program "Water" configured before any rendering device is current: ...
boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>
RequireCurrentDevice(const std::string& kind, const Vl::Core::Engine::Identifier& id);

} // namespace Vl::Orrel::Shader::Shaders
