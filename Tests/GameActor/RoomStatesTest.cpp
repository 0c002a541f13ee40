/*
 * Checks how RoomStates turns raised trigger flags into a pair of states, read through GetA and
 * GetB. The lowest raised trigger decides the pair, an empty set of flags leaves the pair
 * unchanged, and IsShown reports the groups of both states.
 */
#include "Orrel/GameActor/RoomStates.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Vl::Orrel::Game::RoomStates;

// Turns 1-based trigger numbers into 0-based flags: {2, 12} raises flags[1] and flags[11].
RoomStates::Flags Raised(std::initializer_list<int> triggers)
{
    RoomStates::Flags flags{};
    for (int trigger : triggers) {
        flags[trigger - 1] = true;
    }
    return flags;
}

struct TriggerCase {
    std::initializer_list<int> triggers;
    int a;
    int b;
};

TEST(RoomStatesTest, TheLowestRaisedTriggerDecides)
{
    // Cases such as {7, 3} give the same pair as {3} alone, which shows that the lowest trigger
    // decides and not the first one listed.
    const TriggerCase cases[] = {
        {{1}, 1, 1},   {{2}, 1, 2},    {{3}, 2, 3},    {{4}, 2, 3},       {{5}, 3, 4},
        {{8}, 3, 4},   {{9}, 4, 5},    {{12}, 4, 5},   {{1, 2}, 1, 1},    {{2, 12}, 1, 2},
        {{7, 3}, 2, 3}, {{12, 9, 6}, 3, 4},
    };
    for (const TriggerCase& c : cases) {
        RoomStates rooms;
        rooms.Apply(Raised({9})); // start away from (1, 1)
        rooms.Apply(Raised(c.triggers));
        EXPECT_EQ(rooms.GetA(), c.a) << "first trigger " << *c.triggers.begin();
        EXPECT_EQ(rooms.GetB(), c.b) << "first trigger " << *c.triggers.begin();
    }
}

TEST(RoomStatesTest, StartAtOneAndKeepTheirStatesWithoutATrigger)
{
    RoomStates rooms;
    EXPECT_EQ(rooms.GetA(), 1);
    EXPECT_EQ(rooms.GetB(), 1);
    rooms.Apply(Raised({6}));
    rooms.Apply(Raised({}));
    EXPECT_EQ(rooms.GetA(), 3);
    EXPECT_EQ(rooms.GetB(), 4);
}

TEST(RoomStatesTest, ShowTheGroupsOfBothStates)
{
    // In the start state, IsShown(2) is true as well as IsShown(1).
    RoomStates rooms; // (1, 1)
    EXPECT_TRUE(rooms.IsShown(1));
    EXPECT_TRUE(rooms.IsShown(2)) << "states 1 and 2 share a group";
    EXPECT_FALSE(rooms.IsShown(3));
    EXPECT_FALSE(rooms.IsShown(5));

    rooms.Apply(Raised({10})); // (4, 5)
    EXPECT_FALSE(rooms.IsShown(1));
    EXPECT_FALSE(rooms.IsShown(3));
    EXPECT_TRUE(rooms.IsShown(4));
    EXPECT_TRUE(rooms.IsShown(5));

    rooms.Apply(Raised({3})); // (2, 3)
    EXPECT_TRUE(rooms.IsShown(1));
    EXPECT_TRUE(rooms.IsShown(3));
    EXPECT_FALSE(rooms.IsShown(4));
}

} // namespace
