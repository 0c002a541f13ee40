/*
 * Turns each update's elapsed time into a frame rate and writes it into the inherited font's text.
 * A 20-slot ring of recent rates gives the shown value, while a running sum, minimum and maximum
 * cover every update after the warm-up.
 */
#include "Orrel/Gui/FpsDisplay.h"

#include <algorithm>
#include <sstream>

namespace Vl::Orrel::Gui {

FpsDisplay::FpsDisplayType FpsDisplay::sFpsDisplayType;

const Vl::Core::Reflection::IType& FpsDisplay::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sFpsDisplayType;
}

FpsDisplay::FpsDisplay() = default;
FpsDisplay::~FpsDisplay() = default;

void FpsDisplay::Update(float seconds)
{
    SetText(std::string());
    if (!(seconds > 0.0f)) {
        // No time passed (a paused game): a rate would be unbounded, so nothing is measured and
        // the text stays empty.
        return;
    }
    // Only updates with a positive time count toward the warm-up and the average's divisor.
    ++mUpdates;
    if (mUpdates <= WarmUpUpdates) {
        return;
    }
    const float rate = 1.0f / seconds;
    mRecent[static_cast<std::size_t>(mRecentIndex)] = rate;
    mRecentIndex = (mRecentIndex + 1) % RecentCount;
    float sum = 0.0f;
    for (float value : mRecent) {
        sum += value;
    }
    // Multiplying by 0.05 gives the mean of the 20 slots. For example, after five updates of 0.02
    // s (rate 50 each), the sum is 250 and the value shown is 12.5.
    const float recent = sum * 0.05f;
    mRateSum += rate;
    // The divisor is 1 on the first update past the warm-up, so it never reaches zero here.
    const float average = mRateSum / static_cast<float>(mUpdates - WarmUpUpdates);
    mLowest = std::min(mLowest, rate);
    mHighest = std::max(mHighest, rate);

    std::ostringstream text;
    text << "Fps: " << recent;
    if (!mShortDesc) {
        text << " Highest: " << mHighest << " Lowest: " << mLowest << " Average: " << average << " ";
    }
    SetText(text.str());
}

} // namespace Vl::Orrel::Gui
