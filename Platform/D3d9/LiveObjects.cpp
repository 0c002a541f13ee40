/*
 * Keeps one counter per ObjectKind in a function-local static array. The array is zeroed on first
 * use, so it is ready even for objects built during static initialization. Total sums the counters
 * of all kinds.
 */
#include "D3d9/LiveObjects.h"

#include <array>
#include <iterator>
#include <numeric>

namespace D3d9 {
namespace {

// The names come from the same ObjectKinds.inc list as the enum, so entry i names kind i. The
// static_assert stops the build if the two counts differ.
constexpr const char* KindNames[] = {
#define D3D9_OBJECT(Name) #Name,
#include "D3d9/ObjectKinds.inc"
#undef D3D9_OBJECT
};
static_assert(std::size(KindNames) == static_cast<std::size_t>(ObjectKind::Count));

std::array<int, static_cast<std::size_t>(ObjectKind::Count)>& Counts()
{
    static std::array<int, static_cast<std::size_t>(ObjectKind::Count)> counts{};
    return counts;
}

} // namespace

int LiveObjects::Count(ObjectKind kind) { return Counts()[static_cast<std::size_t>(kind)]; }

int LiveObjects::Total() { return std::accumulate(Counts().begin(), Counts().end(), 0); }

const char* LiveObjects::Name(ObjectKind kind) { return KindNames[static_cast<std::size_t>(kind)]; }

void LiveObjects::Add(ObjectKind kind) { ++Counts()[static_cast<std::size_t>(kind)]; }

void LiveObjects::Remove(ObjectKind kind) { --Counts()[static_cast<std::size_t>(kind)]; }

} // namespace D3d9
