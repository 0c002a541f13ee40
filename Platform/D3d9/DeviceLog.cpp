/*
 * Keeps process-wide call counters, pending injected failures and a bounded call log for two
 * method lists, the device's and the Direct3D object's. Both lists are generated from the same
 * .inc files as the enums, so a method's enum value indexes its name and its table slot. A call
 * passes through Enter, which counts it and answers any armed failure while using up one repeat.
 * It then passes through Leave, which appends the result to the log. FailNext arms a slot, Reset
 * replaces the whole state, and the remaining calls copy counters, entries or names out of it.
 */
#include "D3d9/DeviceLog.h"

#include <array>
#include <deque>
#include <iterator>

namespace D3d9 {
namespace {

constexpr const char* DeviceMethodNames[] = {
#define D3D9_METHOD(Name) #Name,
#include "D3d9/DeviceMethods.inc"
#undef D3D9_METHOD
};
// An enum entry without a matching name, or the other way round, fails the build here instead of
// misindexing at run time.
static_assert(std::size(DeviceMethodNames) == static_cast<std::size_t>(DeviceMethod::Count));

constexpr const char* Direct3DMethodNames[] = {
#define D3D9_METHOD(Name) #Name,
#include "D3d9/Direct3DMethods.inc"
#undef D3D9_METHOD
};
static_assert(std::size(Direct3DMethodNames) == static_cast<std::size_t>(Direct3DMethod::Count));

struct Pending {
    HRESULT result = S_OK;
    int count = 0;
};

template <std::size_t N>
struct Table {
    std::array<int, N> calls{};
    std::array<Pending, N> pending{};
};

struct State {
    Table<static_cast<std::size_t>(DeviceMethod::Count)> device;
    Table<static_cast<std::size_t>(Direct3DMethod::Count)> direct3d;
    std::deque<CallRecord> log;
};

State& Get()
{
    // Built on first use, so FailNext, Enter or Reset may come first in any order and all share
    // this one instance.
    static State state;
    return state;
}

template <std::size_t N>
HRESULT EnterTable(Table<N>& table, int method)
{
    ++table.calls[method];
    Pending& pending = table.pending[method];
    // A count of 0 means nothing is armed. After FailNext(m, r, 2), the next two Enter(m) calls
    // answer r and the third answers S_OK.
    if (pending.count == 0)
        return S_OK;
    --pending.count;
    return pending.result;
}

void Append(bool direct3d, int method, HRESULT result)
{
    auto& log = Get().log;
    // Drops the oldest entry once Capacity is reached, so the log never holds more than Capacity
    // records while the counters keep growing.
    if (log.size() == DeviceLog::Capacity)
        log.pop_front();
    log.push_back({direct3d, method, result});
}

} // namespace

const char* CallRecord::Name() const
{
    return direct3d ? Direct3DMethodNames[method] : DeviceMethodNames[method];
}

void DeviceLog::FailNext(DeviceMethod method, HRESULT result, int count)
{
    // Overwrites any earlier pending failure for the method rather than adding to it; a count of 0
    // disarms it.
    Get().device.pending[static_cast<int>(method)] = {result, count};
}

void DeviceLog::FailNext(Direct3DMethod method, HRESULT result, int count)
{
    Get().direct3d.pending[static_cast<int>(method)] = {result, count};
}

int DeviceLog::Calls(DeviceMethod method) { return Get().device.calls[static_cast<int>(method)]; }

int DeviceLog::Calls(Direct3DMethod method)
{
    return Get().direct3d.calls[static_cast<int>(method)];
}

std::vector<CallRecord> DeviceLog::Entries() { return {Get().log.begin(), Get().log.end()}; }

const char* DeviceLog::Name(DeviceMethod method)
{
    return DeviceMethodNames[static_cast<int>(method)];
}

const char* DeviceLog::Name(Direct3DMethod method)
{
    return Direct3DMethodNames[static_cast<int>(method)];
}

// Assigning a fresh State clears the counters, the pending failures and the log in one step.
void DeviceLog::Reset() { Get() = State{}; }

HRESULT DeviceLog::Enter(DeviceMethod method)
{
    return EnterTable(Get().device, static_cast<int>(method));
}

HRESULT DeviceLog::Enter(Direct3DMethod method)
{
    return EnterTable(Get().direct3d, static_cast<int>(method));
}

HRESULT DeviceLog::Leave(DeviceMethod method, HRESULT result)
{
    Append(false, static_cast<int>(method), result);
    return result;
}

HRESULT DeviceLog::Leave(Direct3DMethod method, HRESULT result)
{
    Append(true, static_cast<int>(method), result);
    return result;
}

} // namespace D3d9
