#pragma once
// The body element of a page document: its scroll size is the page's size.

#include "Browser/IPageSource.h"
#include "Browser/mshtml.h"

#include <atomic>
#include <memory>

namespace Browser {

class Body : public IHTMLElement, public IHTMLElement2 {
public:
    explicit Body(std::shared_ptr<IPageSource> source);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT get_scrollHeight(long* height) override;
    HRESULT get_scrollWidth(long* width) override;

private:
    std::shared_ptr<IPageSource> mSource;
    std::atomic<ULONG> mReferences{1};
};

} // namespace Browser
