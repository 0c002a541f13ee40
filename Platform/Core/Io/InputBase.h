#pragma once
// An input device of the core library: asks whether a key or button is held.

namespace Vl::Core::Io {

class InputBase {
public:
    virtual ~InputBase() = default;

    // True while the key or button with this code is held (codes of Keyboard::Convert).
    virtual bool GetButton(int code) const;
    // The same question under its other name.
    bool IsDown(int code) const { return GetButton(code); }
};

} // namespace Vl::Core::Io
