#pragma once
// One screen quad waiting in the 2D device's queue, with the alpha-test and blend settings that
// were in force when it was queued.

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/ITexture.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Gui {

struct QueuedQuad {
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> texture; // may be null
    Vl::Core::Math::Vector2<float> uvMin;
    Vl::Core::Math::Vector2<float> uvMax;
    Vl::Core::Math::Vector4<float> colour;
    Vl::Core::Math::Vector2<float> position;
    Vl::Core::Math::Vector2<float> size;
    float rotation = 0.0f;
    bool blend = false;
    bool alphaTest = false;
    unsigned char alphaReference = 0;
    Vl::Orrel::Rendering::IDevice::BlendMode blendSource = Vl::Orrel::Rendering::IDevice::BlendMode::Zero;
    Vl::Orrel::Rendering::IDevice::BlendMode blendDestination = Vl::Orrel::Rendering::IDevice::BlendMode::One;
    Vl::Orrel::Rendering::IDevice::BlendOp blendOperation = Vl::Orrel::Rendering::IDevice::BlendOp::Add;
};

} // namespace Vl::Orrel::Gui
