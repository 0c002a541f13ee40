#include "Orrel/GameActor/RoomStates.h"

#include <iterator>

namespace Vl::Orrel::Game {

namespace {

// Room states reached by each trigger flag (flag 1 first).
struct RoomPair {
    int a;
    int b;
};

constexpr RoomPair TriggerRooms[] = {
    {1, 1}, {1, 2}, {2, 3}, {2, 3}, {3, 4}, {3, 4},
    {3, 4}, {3, 4}, {4, 5}, {4, 5}, {4, 5}, {4, 5},
};
static_assert(std::size(TriggerRooms) == RoomStates::TriggerCount, "one pair per trigger box");

// States 1 and 2 share the first room group.
int GroupOf(int state)
{
    return state == 2 ? 1 : state;
}

} // namespace

void RoomStates::Apply(const Flags& flags)
{
    for (int i = 0; i < TriggerCount; ++i) {
        if (flags[i]) {
            mA = TriggerRooms[i].a;
            mB = TriggerRooms[i].b;
            return;
        }
    }
}

bool RoomStates::IsShown(int state) const
{
    const int group = GroupOf(state);
    return GroupOf(mA) == group || GroupOf(mB) == group;
}

} // namespace Vl::Orrel::Game
