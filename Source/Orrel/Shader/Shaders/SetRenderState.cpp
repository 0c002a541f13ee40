/*
 * Builds each render state's default value from the RenderStates.inc table and hands it to the
 * device as a boost::any.
 */
#include "Orrel/Shader/Shaders/SetRenderState.h"

#include "Orrel/Rendering/ITexture.h"

#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Shader::Shaders {

namespace {

using Vl::Orrel::Rendering::IDevice;

boost::any DefaultValue(IDevice::State state)
{
    switch (state) {
// Each table entry expands to a case that builds the state's own value type from its default, so
// the any holds the type that SetState casts to.
#define VL_RENDER_STATE(Name, ValueType, DefaultValue) \
    case IDevice::State::Name: {                       \
        using Value = ValueType;                       \
        return boost::any(Value(DefaultValue));        \
    }
#include "Orrel/Rendering/RenderStates.inc"
#undef VL_RENDER_STATE
    }
    // A state that no table entry covers reaches this line and gets an empty boost::any.
    return boost::any();
}

} // namespace

void ResetRenderStates(IDevice& device, std::initializer_list<IDevice::State> states)
{
    for (const IDevice::State state : states) {
        boost::any value = DefaultValue(state);
        device.SetState(state, value);
    }
}

} // namespace Vl::Orrel::Shader::Shaders
