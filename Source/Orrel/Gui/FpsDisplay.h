#pragma once
// A font item showing frame-rate statistics measured from the elapsed time of each update.

#include "Orrel/Gui/Font.h"

#include <array>

namespace Vl::Orrel::Gui {

// Configuration key: "ShortDesc" true ("Fps: <recent>"; false adds the highest, lowest and average
// rates); plus those of Font ("Text" is overwritten).
//
// The first 100 updates are a warm-up and show no text. "recent" is the mean of the last 20
// measured rates (unfilled slots count as 0). An update with a time of 0 or less measures nothing
// and leaves the text as it was.
class VL_DAG_API FpsDisplay : public Font {
    VL_TYPE_DECLARATION(FpsDisplay)
public:
    static constexpr int WarmUpUpdates = 100;
    static constexpr int RecentCount = 20;

    FpsDisplay();
    ~FpsDisplay() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    void Update(float seconds) override;

private:
    bool mShortDesc = true;
    int mUpdates = 0;
    std::array<float, RecentCount> mRecent{};
    int mRecentIndex = 0;
    float mHighest = 0.0f;
    float mLowest = 10000.0f;
    float mRateSum = 0.0f;
};

class FpsDisplay::FpsDisplayType : public Vl::Core::Reflection::ClassType<FpsDisplay, Font> {
public:
    FpsDisplayType() { AddProperty("ShortDesc", &FpsDisplay::mShortDesc); }
};

} // namespace Vl::Orrel::Gui
