#pragma once
// The button input: while its key or mouse button is held, it sends the target actor its action
// message once per frame with the frame time (a float) as value.
//
// Attributes of its "Input" chunk: "Device" ("Keyboard" or "Mouse"), "Key" (a name that
// Keyboard::Convert knows, for both devices) and "Action" (the message name). A missing attribute
// reads as the empty text.

#include "Input/InputBase.h"

namespace Vl::Input {

class VL_INPUT_API ButtonInput : public InputBase {
public:
    // The action is "Null", which sends nothing, until Configure sets one.
    ButtonInput();
    ButtonInput(const ButtonInput& other);
    ButtonInput& operator=(const ButtonInput& other);
    ~ButtonInput() override;

    // Sends nothing for the action "Null", without a device, or while the button is not held.
    void Update(float dt, boost::intrusive_ptr<Vl::Core::Engine::Actor>& target,
                boost::shared_ptr<Vl::Core::Io::InputBase>& device) override;
    // reload true changes nothing. A "Key" that names no key is logged; the input then never
    // fires.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
};

} // namespace Vl::Input
