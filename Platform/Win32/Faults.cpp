/*
 * Keeps two counters per shim call, indexed by Call: the failures a test has asked for and the
 * calls made so far.
 */
#include "Win32/Faults.h"

#include <array>
#include <iterator>

namespace Win32 {
namespace {

// Built from the same list as the Call enum, so each name lines up with its enumerator; the assert
// checks that the counts agree.
constexpr const char* CallNames[] = {
#define WIN32_CALL(Name) #Name,
#include "Win32/Win32Calls.inc"
#undef WIN32_CALL
};
static_assert(std::size(CallNames) == static_cast<size_t>(Call::Count));

struct Counters {
    std::array<int, static_cast<size_t>(Call::Count)> pending{};
    std::array<int, static_cast<size_t>(Call::Count)> calls{};
};

Counters& State()
{
    static Counters counters;
    return counters;
}

} // namespace

void Faults::FailNext(Call call, int count)
{
    if (count > 0)
        State().pending[static_cast<size_t>(call)] += count;
}

bool Faults::Take(Call call)
{
    auto index = static_cast<size_t>(call);
    // Every call is counted here, whether or not it then fails.
    ++State().calls[index];
    if (State().pending[index] == 0)
        return false;
    --State().pending[index];
    return true;
}

int Faults::Calls(Call call) { return State().calls[static_cast<size_t>(call)]; }

const char* Faults::Name(Call call) { return CallNames[static_cast<size_t>(call)]; }

void Faults::Reset() { State() = Counters{}; }

} // namespace Win32
