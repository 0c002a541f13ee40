#pragma once
// What the recording device shares with the resources it made: the call record, the caps, the
// live-resource count and the device state that resources change (active buffers and programs).

#include "Orrel/Rendering/DeviceCaps.h"
#include "Support/RecordedCall.h"

#include <boost/any.hpp>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Vl::TestSupport {

class RecordingPrimitiveBuffer;
class RecordingProgram;
class RecordingQuery;
class RecordingVertexBuffer;

// Owned through a shared pointer by the device and by every resource, so a resource released
// after its device still finds it. The active pointers hold no reference: a resource clears its
// own entry when it is destroyed.
struct DeviceContext {
    Vl::Orrel::Rendering::DeviceCaps caps;
    std::vector<RecordedCall> calls;
    int liveResources = 0;
    bool inFrame = false;
    // Cleared when the device is destroyed: calls on resources that outlive it are not recorded
    // (a recorded texture reference would keep the context, and so itself, alive for ever).
    bool deviceAlive = true;

    RecordingVertexBuffer* activeVertices = nullptr;
    RecordingPrimitiveBuffer* activePrimitives = nullptr;
    RecordingProgram* vertexProgram = nullptr;
    RecordingProgram* fragmentProgram = nullptr;
    std::vector<RecordingQuery*> runningQueries; // queries between Start and End

    void Record(DeviceMethod method, const Vl::Core::Reflection::RefCount* object,
                std::vector<boost::any> arguments = {})
    {
        if (deviceAlive) {
            calls.push_back(RecordedCall{method, object, std::move(arguments)});
        }
    }

    // Logs a failed operation at code 2, as a device does for a graphics-interface failure.
    static void Fail(const std::string& function, const std::string& message);
};

} // namespace Vl::TestSupport
