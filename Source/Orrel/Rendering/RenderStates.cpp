/*
 * Builds one entry per render state from RenderStates.inc through an X-macro, and answers lookups
 * by state number, each guarded by IsValidState.
 */
#include "Orrel/Rendering/RenderStates.h"

#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/ITexture.h"

#include <iterator>
#include <vector>

namespace Vl::Orrel::Rendering {

namespace {

struct StateEntry {
    const char* name;
    const std::type_info* valueType;
    // Makes a new any on each call, cast to the state's value type so that the type it holds
    // matches valueType exactly.
    boost::any (*makeDefault)();
};

constexpr StateEntry States[] = {
#define VL_RENDER_STATE(Name, ValueType, DefaultValue)                                        \
    {#Name, &typeid(ValueType), []() { return boost::any(static_cast<ValueType>(DefaultValue)); }},
#include "Orrel/Rendering/RenderStates.inc"
#undef VL_RENDER_STATE
};
// Stops the build when RenderStates.inc and IDevice::StateCount disagree on how many states there
// are.
static_assert(std::size(States) == std::size_t(IDevice::StateCount), "one entry per state");

} // namespace

bool IsValidState(IDevice::State state)
{
    return int(state) >= 0 && int(state) < IDevice::StateCount;
}

const char* GetStateName(IDevice::State state)
{
    return IsValidState(state) ? States[int(state)].name : "";
}

const std::type_info& GetStateValueType(IDevice::State state)
{
    return IsValidState(state) ? *States[int(state)].valueType : typeid(void);
}

boost::any GetStateDefault(IDevice::State state)
{
    return IsValidState(state) ? States[int(state)].makeDefault() : boost::any();
}

} // namespace Vl::Orrel::Rendering
