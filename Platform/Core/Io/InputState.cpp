/*
 * Keeps one process-wide State, made at first use, with a held flag per code and the last mouse
 * position; every static member reads or writes that one object.
 */
#include "Core/Io/InputState.h"

#include <array>
#include <cstddef>

namespace Vl::Core::Io {

namespace {

struct State {
    // Value-initialised to all false; index 0 and codes of MaxCode and above are never set,
    // because InRange refuses them.
    std::array<bool, InputState::MaxCode> held{};
    int mouseX = 0;
    int mouseY = 0;
};

State& GetState()
{
    static State state;
    return state;
}

bool InRange(int code)
{
    // Excluding 0 means the 0 that Keyboard::Convert gives for an unknown name is never held; 256
    // is refused too.
    return code > 0 && code < InputState::MaxCode;
}

} // namespace

void InputState::Press(int code)
{
    if (InRange(code)) {
        GetState().held[std::size_t(code)] = true;
    }
}

void InputState::Release(int code)
{
    if (InRange(code)) {
        GetState().held[std::size_t(code)] = false;
    }
}

void InputState::ReleaseAll()
{
    GetState().held.fill(false);
}

bool InputState::IsHeld(int code)
{
    return InRange(code) && GetState().held[std::size_t(code)];
}

void InputState::MoveMouse(int x, int y)
{
    GetState().mouseX = x;
    GetState().mouseY = y;
}

int InputState::GetMouseX()
{
    return GetState().mouseX;
}

int InputState::GetMouseY()
{
    return GetState().mouseY;
}

} // namespace Vl::Core::Io
