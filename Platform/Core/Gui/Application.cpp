/*
 * Keeps one process-wide stop flag: ApplicationStop sets it, IsApplicationStopped reads it and
 * ResetApplicationStop clears it.
 */
#include "Core/Gui/Application.h"

namespace Vl::Core::Gui {

namespace {

bool stopRequested = false;

} // namespace

void ApplicationStop()
{
    stopRequested = true;
}

bool IsApplicationStopped()
{
    return stopRequested;
}

void ResetApplicationStop()
{
    stopRequested = false;
}

} // namespace Vl::Core::Gui
