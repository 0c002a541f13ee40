#pragma once
// Time of the process: a millisecond tick counter and the calendar time, both replaceable by tests.

#include <cstdint>
#include <ctime>
#include <functional>

namespace Vl::Core::Time {

// Milliseconds since the process started, wrapping at 2^32 like the platform's tick counter.
std::uint32_t GetTickCount();
// Calendar time in whole seconds since 1970 (what the runtime's time() answers).
std::time_t GetCalendarTime();

// Replace the sources (tests); an empty function restores the real one.
void SetTickSource(std::function<std::uint32_t()> source);
void SetCalendarSource(std::function<std::time_t()> source);

} // namespace Vl::Core::Time
