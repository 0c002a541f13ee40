#pragma once
// The two room states of a game level: the room the main character is in (A) and the room it is
// heading for (B), each 1 to 5, moved on by the twelve trigger flags.

#include <array>

namespace Vl::Orrel::Game {

class RoomStates {
public:
    static constexpr int TriggerCount = 12;
    using Flags = std::array<bool, TriggerCount>;

    // The rooms a level starts in: (1, 1).
    RoomStates() = default;

    // The first raised flag decides, in flag order: 1 gives (1, 1), 2 gives (1, 2), 3 or 4 give
    // (2, 3), 5 to 8 give (3, 4) and 9 to 12 give (4, 5). No raised flag keeps both states.
    void Apply(const Flags& flags);

    int GetA() const { return mA; }
    int GetB() const { return mB; }

    // Whether the room group of a state (1 and 2 share one group) is shown: it is when A or B is
    // that state. The boss group goes with state 5.
    bool IsShown(int state) const;

private:
    int mA = 1;
    int mB = 1;
};

} // namespace Vl::Orrel::Game
