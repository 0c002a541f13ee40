/*
 * Answers the tick count from the steady clock and the calendar time from the C runtime, unless a
 * test has installed a replacement function. Each call checks for a replacement first, so a source
 * installed or cleared between calls takes effect at the next call.
 */
#include "Core/Time/Clock.h"

#include <chrono>

namespace Vl::Core::Time {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken when the library is loaded, which is at process start for the host.
const SteadyClock::time_point processStart = SteadyClock::now();

std::function<std::uint32_t()>& TickSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::function<std::time_t()>& CalendarSource()
{
    static std::function<std::time_t()> source;
    return source;
}

} // namespace

std::uint32_t GetTickCount()
{
    if (TickSource()) {
        return TickSource()();
    }
    // The steady clock never runs backwards, so changes to the system clock do not move the count.
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - processStart);
    // The cast through 64 bits keeps the low 32 bits, so the count wraps to 0 after 2^32
    // milliseconds, about 49.7 days.
    return std::uint32_t(std::uint64_t(elapsed.count()));
}

std::time_t GetCalendarTime()
{
    if (CalendarSource()) {
        return CalendarSource()();
    }
    return std::time(nullptr);
}

void SetTickSource(std::function<std::uint32_t()> source)
{
    TickSource() = std::move(source);
}

void SetCalendarSource(std::function<std::time_t()> source)
{
    CalendarSource() = std::move(source);
}

} // namespace Vl::Core::Time
