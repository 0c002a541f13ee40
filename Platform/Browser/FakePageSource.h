#pragma once
// A page source for tests: every page has a set size and is filled with one colour; it counts
// what it was asked and can be told to fail.

#include "Browser/IPageSource.h"

#include <memory>
#include <string>
#include <vector>

namespace Browser {

class FakePageSource : public IPageSource {
public:
    // What the fake records and answers; shared so a test keeps it after handing the source over.
    struct State {
        int width = 64;
        int height = 32;
        std::uint32_t colour = 0xFF336699u;
        bool failNavigate = false;
        bool stillLoading = false; // the page opened has not loaded yet
        bool failSize = false;
        bool failRender = false;
        std::vector<std::string> navigated;
        int renders = 0;
        int lastRenderWidth = 0;
        int lastRenderHeight = 0;
    };

    explicit FakePageSource(std::shared_ptr<State> state);

    bool Navigate(const std::string& address) override;
    bool IsLoaded() override;
    bool GetDocumentSize(int& width, int& height) override;
    bool Render(int width, int height, std::uint32_t* pixels) override;

private:
    std::shared_ptr<State> mState;
    bool mOpened = false;
};

} // namespace Browser
