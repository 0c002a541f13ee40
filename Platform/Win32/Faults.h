#pragma once
// Failure injection and call counting for the Win32 shim: a test says "the next n calls of X
// fail" and each call then fails the way the platform reports it (null handle, FALSE, 0 or
// E_FAIL).

namespace Win32 {

enum class Call {
#define WIN32_CALL(Name) Name,
#include "Win32/Win32Calls.inc"
#undef WIN32_CALL
    Count
};

class Faults {
public:
    // The next count calls of call fail; adds to failures already pending.
    static void FailNext(Call call, int count = 1);
    // Counts one call and answers true when it is to fail (used by the shim itself).
    static bool Take(Call call);
    // Calls made so far, failed ones included.
    static int Calls(Call call);
    static const char* Name(Call call);
    // No pending failures, all counters at 0.
    static void Reset();
};

} // namespace Win32
