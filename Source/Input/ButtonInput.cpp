/*
 * Sends the configured action to the target actor on each frame that the watched button is down.
 * Configure fills the key code, action and device name from the chunk's attributes once, and
 * Update checks the action, target, device and button before it sends anything.
 */
#include "Input/ButtonInput.h"

#include "Input/GetButtonCode.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
#include "Core/Engine/Actor.h"
#include "Core/Io/InputBase.h"

#include <boost/any.hpp>

namespace Vl::Input {

namespace {

const char* const NullAction = "Null";
const char* const ReportFile = "Input\\ButtonInput";

} // namespace

ButtonInput::ButtonInput()
{
    // Starting on "Null" keeps Update silent until Configure runs.
    mAction = NullAction;
}

ButtonInput::ButtonInput(const ButtonInput& other) = default;

ButtonInput& ButtonInput::operator=(const ButtonInput& other) = default;

ButtonInput::~ButtonInput() = default;

void ButtonInput::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    // Later reloads keep the first settings.
    if (reload || !chunk) {
        return;
    }
    const std::string key = chunk->GetAttribute("Key");
    mButtonCode = GetButtonCode(key);
    mAction = chunk->GetAttribute("Action");
    mDeviceName = chunk->GetAttribute("Device");
    if (mButtonCode == 0) {
        // Code 0 is never held: say why the action will never be sent.
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                 "Input: unknown key name \"" + key + "\" for action \"" +
                                     mAction + "\"; the input never fires");
    }
}

void ButtonInput::Update(float dt, boost::intrusive_ptr<Vl::Core::Engine::Actor>& target,
                         boost::shared_ptr<Vl::Core::Io::InputBase>& device)
{
    // mAction is a std::string, so this compares text, and a chunk whose Action reads "Null" is
    // silent too.
    if (mAction == NullAction || !target || !device) {
        return;
    }
    if (!device->GetButton(mButtonCode)) {
        return;
    }
    // The frame time is boxed as a float.
    boost::any value(dt);
    target->SendMsg(Vl::Core::Engine::Identifier(), mAction, value);
}

} // namespace Vl::Input
