#include "Core/Debug/Log.h"
#include "Core/Debug/ILogDevice.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Vl::Core::Debug {

namespace {

class StderrDevice : public ILogDevice {
public:
    void Log(int code, const std::string& function, const std::string& file, int line,
             const std::string& message) override
    {
        std::fprintf(stderr, "[%d] %s (%s, %s:%d)\n", code, message.c_str(), function.c_str(),
                     file.c_str(), line);
    }
};

// Never destroyed, so statics of other libraries may still log while the process exits.
// Recursive: a device may log while handling a line.
struct Devices {
    std::recursive_mutex mutex;
    std::vector<ILogDevice*> list{&StderrLogDevice()};
};

Devices& GetDevices()
{
    static Devices* devices = new Devices();
    return *devices;
}

} // namespace

ILogDevice& StderrLogDevice()
{
    static StderrDevice* device = new StderrDevice();
    return *device;
}

void LogSend(int code, const std::string& function, const std::string& file, int line,
             const std::string& message)
{
    Devices& devices = GetDevices();
    std::lock_guard<std::recursive_mutex> lock(devices.mutex);
    // A copy: a device may detach itself or others while being called.
    const std::vector<ILogDevice*> list = devices.list;
    for (ILogDevice* device : list) {
        device->Log(code, function, file, line, message);
    }
}

void AddLogDevice(ILogDevice* device)
{
    if (device == nullptr) {
        return;
    }
    Devices& devices = GetDevices();
    std::lock_guard<std::recursive_mutex> lock(devices.mutex);
    if (std::find(devices.list.begin(), devices.list.end(), device) == devices.list.end()) {
        devices.list.push_back(device);
    }
}

void RemoveLogDevice(ILogDevice* device)
{
    Devices& devices = GetDevices();
    std::lock_guard<std::recursive_mutex> lock(devices.mutex);
    devices.list.erase(std::remove(devices.list.begin(), devices.list.end(), device),
                       devices.list.end());
}

} // namespace Vl::Core::Debug
