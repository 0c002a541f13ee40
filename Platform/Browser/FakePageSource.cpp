#include "Browser/FakePageSource.h"

#include <algorithm>
#include <cstddef>

namespace Browser {

FakePageSource::FakePageSource(std::shared_ptr<State> state) : mState(std::move(state)) {}

bool FakePageSource::Navigate(const std::string& address)
{
    mState->navigated.push_back(address);
    mOpened = !mState->failNavigate;
    return IsLoaded();
}

bool FakePageSource::IsLoaded()
{
    return mOpened && !mState->stillLoading;
}

bool FakePageSource::GetDocumentSize(int& width, int& height)
{
    if (mState->failSize || mState->navigated.empty()) {
        return false;
    }
    width = mState->width;
    height = mState->height;
    return true;
}

bool FakePageSource::Render(int width, int height, std::uint32_t* pixels)
{
    if (mState->failRender) {
        return false;
    }
    ++mState->renders;
    mState->lastRenderWidth = width;
    mState->lastRenderHeight = height;
    std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), mState->colour);
    return true;
}

} // namespace Browser
