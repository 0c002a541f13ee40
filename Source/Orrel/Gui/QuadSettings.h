#pragma once
// The alpha-test and blend settings that every 2D device copies into the quads it queues: one
// copy for the process, changed only through IDevice2d::SetAlphaTestDefaults and SetBlendDefaults.

#include "Orrel/Rendering/IDevice.h"

namespace Vl::Orrel::Gui {

struct QuadSettings {
    unsigned char alphaReference = 0;
    bool alphaTest = false;
    bool blend = false;
    Vl::Orrel::Rendering::IDevice::BlendMode blendSource = Vl::Orrel::Rendering::IDevice::BlendMode::Zero;
    Vl::Orrel::Rendering::IDevice::BlendMode blendDestination = Vl::Orrel::Rendering::IDevice::BlendMode::One;
    Vl::Orrel::Rendering::IDevice::BlendOp blendOperation = Vl::Orrel::Rendering::IDevice::BlendOp::Add;
};

// The process-wide settings (host thread only).
QuadSettings& CurrentQuadSettings();

} // namespace Vl::Orrel::Gui
