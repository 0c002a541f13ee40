#include "Win32/ComPtr.h"

#include <gtest/gtest.h>

namespace {

// Counts its references and tells when it ends.
class Probe final : public IUnknown {
public:
    explicit Probe(bool& ended) : mEnded(ended) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++count; }
    // Not inlined: inlined into a test, the optimiser follows one path where the count reaches
    // zero into the next holder's Release and warns of a use after free that cannot happen.
    [[gnu::noinline]] ULONG Release() override
    {
        ULONG left = --count;
        if (left == 0) {
            mEnded = true;
            delete this;
        }
        return left;
    }
    ULONG count = 1;

private:
    bool& mEnded;
};

TEST(ComPtrTest, AdoptTakesTheReferenceAndSharingAddsOne)
{
    bool ended = false;
    auto* probe = new Probe(ended);
    {
        auto held = Win32::ComPtr<Probe>::Adopt(probe);
        EXPECT_EQ(1u, probe->count);
        Win32::ComPtr<Probe> shared(probe);
        EXPECT_EQ(2u, probe->count);
        Win32::ComPtr<Probe> moved(std::move(shared));
        EXPECT_EQ(2u, probe->count);
        EXPECT_FALSE(shared);
    }
    EXPECT_TRUE(ended);
}

TEST(ComPtrTest, ReleaseAndGetAddressOfReleasesTheOldObjectFirst)
{
    bool firstEnded = false, secondEnded = false;
    auto held = Win32::ComPtr<Probe>::Adopt(new Probe(firstEnded));
    Probe** slot = held.ReleaseAndGetAddressOf();
    EXPECT_TRUE(firstEnded);
    *slot = new Probe(secondEnded);
    Probe* detached = held.Detach();
    EXPECT_FALSE(held);
    EXPECT_EQ(0u, detached->Release());
    EXPECT_TRUE(secondEnded);
}

} // namespace
