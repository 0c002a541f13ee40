#pragma once
// The document of an open page, over the browser's page source; OleDraw draws it.

#include "Browser/IPageDraw.h"
#include "Browser/IPageSource.h"
#include "Browser/mshtml.h"

#include <atomic>
#include <memory>

namespace Browser {

class Document : public IHTMLDocument2, public IPageDraw {
public:
    explicit Document(std::shared_ptr<IPageSource> source);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT get_body(IHTMLElement** body) override;
    HRESULT Draw(int width, int height, std::uint32_t* pixels) override;

private:
    std::shared_ptr<IPageSource> mSource;
    std::atomic<ULONG> mReferences{1};
};

} // namespace Browser
