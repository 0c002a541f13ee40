/*
 * Gives the 2D overlay test actor its reflection type and turns the recording device's call log
 * into short strings for the universe tests to compare. Each call becomes its method name, with
 * arguments only where the frame chooses them.
 */
#include "Dag/UniverseFixture.h"

#include "Core/Math/Vector4.h"

// The type instance registers the 2D device interface, so the universe can find the overlay actor
// through that interface.
TestDevice2d::TestDevice2dType TestDevice2d::sTestDevice2dType;

const Vl::Core::Reflection::IType& TestDevice2d::GetType() const
{
    return sTestDevice2dType;
}

namespace DagTest {

std::vector<std::string> UniverseFixture::DeviceTrace() const
{
    using Vl::Orrel::Rendering::IDevice;
    using Vl::TestSupport::DeviceMethod;
    std::vector<std::string> trace;
    for (const auto& call : device->GetCalls()) {
        // Every call appears in order, even those whose arguments are not shown.
        std::string text = Vl::TestSupport::GetMethodName(call.method);
        switch (call.method) {
        case DeviceMethod::SetState: {
            const auto state = call.Arg<IDevice::State>(0);
            if (state == IDevice::State::ClearColor) {
                const auto& c = call.Arg<Vl::Core::Math::Vector4<float>>(1);
                // Only the x and w components of the clear colour are shown. std::to_string prints
                // six decimals, so (0.2, …, 1) becomes "(ClearColor,0.200000,1.000000)".
                text += "(ClearColor," + std::to_string(c.x) + "," + std::to_string(c.w) + ")";
            } else if (state == IDevice::State::ClearDepth) {
                text += "(ClearDepth," + std::to_string(call.Arg<float>(1)) + ")";
            } else if (state == IDevice::State::ClearStencil) {
                text += "(ClearStencil," + std::to_string(call.Arg<int>(1)) + ")";
            }
            break;
        }
        case DeviceMethod::Clear:
            // The three clear flags become digits, so clearing the first two but not the third
            // reads "(110)".
            text += std::string("(") + (call.Arg<bool>(0) ? "1" : "0") +
                    (call.Arg<bool>(1) ? "1" : "0") + (call.Arg<bool>(2) ? "1" : "0") + ")";
            break;
        case DeviceMethod::Flip:
            text += call.Arg<bool>(0) ? "(true)" : "(false)";
            break;
        case DeviceMethod::Draw:
            // Only the first argument of Draw, an int, is shown.
            text += "(" + std::to_string(call.Arg<int>(0)) + ")";
            break;
        default:
            break;
        }
        trace.push_back(text);
    }
    return trace;
}

} // namespace DagTest
