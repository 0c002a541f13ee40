/*
 * Checks single vertex streams made by CreateVertexStream. It covers the byte size of the D3d9
 * buffer behind each stream, the warning past the 16-bit index range, dynamic usage with discard
 * locks, the refusal of element types that have no size, and a failed Lock. Each test starts on a
 * windowed device initialized in SetUp.
 */
#include "DeviceFixture.h"

#include "OrrelD3d9/VertexStream.h"

#include "Core/Debug/Exception.h"

#include "D3d9/VertexBuffer.h"

namespace {

using namespace Vl::Orrel::Rendering;
using Lock = IResource::LockMode;

class VertexStreamTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
    }

    // An element with only its type and dynamic flag set; usage and stream keep their defaults.
    static VertexElement Element(int type, bool dynamic = false)
    {
        VertexElement element;
        element.type = type;
        element.dynamic = dynamic;
        return element;
    }

    // Reaches the D3d9 vertex buffer behind a stream. The reference cast throws std::bad_cast for
    // a stream of another class.
    static D3d9::VertexBuffer& StandinOf(IVertexStream& stream)
    {
        return *dynamic_cast<D3d9::VertexBuffer*>(
            dynamic_cast<Vl::OrrelD3d9::VertexStream&>(stream).GetD3DBuffer().Get());
    }
};

TEST_F(VertexStreamTest, MoreVerticesThan16BitIndicesReachAreLoggedAndMade)
{
    const std::string warning = "Creating vertex stream with more vertices than 16 bit indices "
                                "can handle, this can cause problems on some hardware.";
    // 65536 vertices is the most that 16-bit indices can address (0 to 65535), so this stream is
    // made without a log entry.
    boost::intrusive_ptr<IVertexStream> at = device->CreateVertexStream(Element(DeclType::Float1), 65536);
    EXPECT_EQ(CountLogged(2), 0);
    boost::intrusive_ptr<IVertexStream> past =
        device->CreateVertexStream(Element(DeclType::Float1), 65537);
    EXPECT_TRUE(Logged(2, "OrrelD3d9\\VertexStream", 35, warning));
    // Past the limit the stream is still made in full: 65537 Float1 vertices of 4 bytes each.
    EXPECT_EQ(StandinOf(*past).Size(), 65537u * 4);
    EXPECT_EQ(past->GetCount(), 65537);
}

TEST_F(VertexStreamTest, DynamicElementGetsDynamicBufferThatDiscardLocksRefill)
{
    boost::intrusive_ptr<IVertexStream> stream =
        device->CreateVertexStream(Element(DeclType::Float2, true), 3);
    D3d9::VertexBuffer& standin = StandinOf(*stream);
    // A dynamic element gets dynamic, write-only usage.
    EXPECT_EQ(standin.Usage(), DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    static_cast<float*>(stream->Lock(Lock::Normal))[0] = 4.0f;
    // A second Lock unlocks first: never two open locks on one buffer.
    float* again = static_cast<float*>(stream->Lock(Lock::Normal));
    // The reopened lock sees the value written through the first one.
    EXPECT_EQ(again[0], 4.0f);
    stream->Unlock();
    EXPECT_FALSE(standin.IsLocked());
    // The stand-in fills a discarded dynamic buffer with 0xCD bytes.
    const auto* discarded = static_cast<const unsigned char*>(stream->Lock(Lock::Discard));
    EXPECT_EQ(discarded[0], 0xCD);
    stream->Unlock();
    stream->Unlock(); // not locked: nothing
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(VertexStreamTest, ElementWithoutSizeThrowsAfterTheRefusalIsLogged)
{
    // The Unused type, 18 and -1 each throw, and each logs one failure, 3 in all.
    for (int type : {int(DeclType::Unused), 18, -1}) {
        SCOPED_TRACE(type);
        try {
            device->CreateVertexStream(Element(type), 4);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Unable to create Direct3D9 Vertex buffer");
        }
    }
    EXPECT_EQ(CountLogged(2), 3);
}

TEST_F(VertexStreamTest, RefusedLockAnswersNullAndLeavesNothingToUnlock)
{
    boost::intrusive_ptr<IVertexStream> stream = device->CreateVertexStream(Element(DeclType::Float4), 2);
    // The next Lock fails, so Lock answers null and records no open lock. The following Unlock
    // then makes no Direct3D Unlock call.
    D3d9::Adapter::FailNext(D3d9::DeviceMethod::Lock, D3DERR_INVALIDCALL);
    EXPECT_EQ(stream->Lock(Lock::Normal), nullptr);
    const int unlocks = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::Unlock);
    stream->Unlock();
    EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::Unlock), unlocks);
    EXPECT_EQ(CountLogged(2), 1);
}

} // namespace
