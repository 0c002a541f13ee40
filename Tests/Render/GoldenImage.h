#pragma once
// Compares a drawn frame with its expected image Tests/Render/Expected/<name>.png. Colour channels
// may differ by tolerance (alpha is ignored: back buffers have none). On a mismatch the frame is
// written to Render/Actual/<name>.png and the difference (per channel, scaled x4) to
// Render/Diff/<name>.png in the build directory. With VL_UPDATE_EXPECTED=1 in the environment the
// frame replaces the expected image instead (look at it before keeping it).

#include "D3d9/DeviceState.h"

#include <gtest/gtest.h>

#include <string>

namespace RenderTest {

::testing::AssertionResult MatchesGolden(const D3d9::PresentedFrame& frame,
                                         const std::string& name, int tolerance = 2);

} // namespace RenderTest
