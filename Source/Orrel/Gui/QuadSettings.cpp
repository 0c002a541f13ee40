/*
 * Keeps one QuadSettings for the process, created on first call.
 */
#include "Orrel/Gui/QuadSettings.h"

namespace Vl::Orrel::Gui {

QuadSettings& CurrentQuadSettings()
{
    static QuadSettings settings;
    return settings;
}

} // namespace Vl::Orrel::Gui
