#pragma once
// Ending the application: any code asks for a stop; the host reads the flag after each frame.

namespace Vl::Core::Gui {

// Asks the host to end its frame loop after the current frame.
void ApplicationStop();
// True once ApplicationStop was called (until reset).
bool IsApplicationStopped();
// Clears the flag (the host at start, tests).
void ResetApplicationStop();

} // namespace Vl::Core::Gui
