#pragma once
// The stand-in's call log, call counters and failure injection, over the method lists written
// once in DeviceMethods.inc and Direct3DMethods.inc.

#include "Win32/windows.h"

#include <cstddef>
#include <vector>

namespace D3d9 {

enum class DeviceMethod {
#define D3D9_METHOD(Name) Name,
#include "D3d9/DeviceMethods.inc"
#undef D3D9_METHOD
    Count
};

enum class Direct3DMethod {
#define D3D9_METHOD(Name) Name,
#include "D3d9/Direct3DMethods.inc"
#undef D3D9_METHOD
    Count
};

// One logged call: which method (of the device list or the Direct3D list) and what it answered.
struct CallRecord {
    bool direct3d;
    int method;
    HRESULT result;

    bool Is(DeviceMethod m) const { return !direct3d && method == static_cast<int>(m); }
    bool Is(Direct3DMethod m) const { return direct3d && method == static_cast<int>(m); }
    const char* Name() const;
};

class DeviceLog {
public:
    // The log keeps the newest entries up to this many, so a long run does not grow without end;
    // the counters are never capped.
    static constexpr std::size_t Capacity = 1 << 16;

    // The next count calls of the method answer result (a failure code) without doing anything.
    // Methods that answer no result code (counts, handles, GenerateMipSubLevels) answer 0, null or
    // do nothing instead; Direct3DCreate9 answers null.
    static void FailNext(DeviceMethod method, HRESULT result, int count = 1);
    static void FailNext(Direct3DMethod method, HRESULT result, int count = 1);

    static int Calls(DeviceMethod method);
    static int Calls(Direct3DMethod method);
    // Logged calls, oldest first.
    static std::vector<CallRecord> Entries();
    static const char* Name(DeviceMethod method);
    static const char* Name(Direct3DMethod method);
    // Empties the log and the counters and drops pending failures.
    static void Reset();

    // Used by the stand-in: counts a call and answers the injected failure, or S_OK.
    static HRESULT Enter(DeviceMethod method);
    static HRESULT Enter(Direct3DMethod method);
    // Logs the call's result and answers it.
    static HRESULT Leave(DeviceMethod method, HRESULT result);
    static HRESULT Leave(Direct3DMethod method, HRESULT result);
};

// Runs one logged call: an injected result (anything but S_OK) is answered without running it;
// otherwise the body's result is logged and answered.
template <class Method, class Body>
HRESULT Logged(Method method, Body&& body)
{
    HRESULT injected = DeviceLog::Enter(method);
    return DeviceLog::Leave(method, injected != S_OK ? injected : body());
}

} // namespace D3d9
