#pragma once
// How the device library reports: log lines and exceptions name the operation, the source as the
// path below the source root without extension ("OrrelD3d9\Device") and a fixed line number, so
// that reports stay the same from build to build.

#include "Win32/windows.h"

#include <string>

namespace Vl::OrrelD3d9 {

inline constexpr const char* DeviceSource = "OrrelD3d9\\Device";
inline constexpr const char* StatesSource = "OrrelD3d9\\States";

// Sends one line to the core library's log.
void Report(int code, const char* function, const char* source, int line,
            const std::string& message);

// Throws Vl::Core::Debug::Exception with the message and the place.
[[noreturn]] void Fail(const char* function, const char* source, int line,
                       const std::string& message);

// Checks the result of one Direct3D call where it is made: a failure is logged with code 2 and
// the DirectX error text; nothing is thrown. True on success.
bool Check(HRESULT result, const char* function, const char* source, int line);

} // namespace Vl::OrrelD3d9
