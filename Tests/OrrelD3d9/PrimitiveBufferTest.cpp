/*
 * Tests index buffers made through the device's CreatePrimitiveBuffer. The caller writes 32-bit
 * indices into the memory Lock returns, and Activate binds a Direct3D index buffer of 16 or 32
 * bits to the device. The tests read that binding back through Standin() and count device calls
 * with DeviceLog. They cover the index count for each primitive type, refused arguments, refused
 * locks, point lists that make no device buffer, and a buffer used after its device is released.
 */
#include "DeviceFixture.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include "Core/Debug/Exception.h"

#include "D3d9/IndexBuffer.h"

#include <cstdint>

namespace {

using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Type = IPrimitiveBuffer::Type;
using Lock = IPrimitiveBuffer::LockMode;

class PrimitiveBufferTest : public DeviceFixture {
protected:
    // Every test needs an initialized windowed device, so SetUp makes one before each test.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
    }

    // bits defaults to 16, and the last argument is false in every test here.
    boost::intrusive_ptr<IPrimitiveBuffer> Make(Type type, int count, int bits = 16)
    {
        return device->CreatePrimitiveBuffer(type, count, bits, false);
    }

    // The stand-in's index buffer, once the buffer has been activated.
    D3d9::IndexBuffer* Bound()
    {
        // Answers null when no IndexBuffer is bound as the device's indices.
        return dynamic_cast<D3d9::IndexBuffer*>(Standin().State().Indices.Get());
    }
};

TEST_F(PrimitiveBufferTest, SixteenBitIndicesRoundTripThroughTheDeviceBuffer)
{
    boost::intrusive_ptr<IPrimitiveBuffer> buffer = Make(Type::TriangleList, 2);
    // Even for a 16-bit buffer, Lock hands out 32-bit entries, all zero on the first lock. Two
    // triangles need six of them.
    auto* indices = static_cast<std::uint32_t*>(buffer->Lock(Lock::Normal));
    ASSERT_NE(indices, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[i], 0u) << i;
    }
    const std::uint32_t written[6] = {0, 1, 2, 2, 1, 3};
    std::copy(written, written + 6, indices);
    buffer->Unlock();
    // After Unlock and Activate, the bound buffer holds the six values as 16-bit indices in the
    // managed pool.
    buffer->Activate();
    D3d9::IndexBuffer* standin = Bound();
    ASSERT_NE(standin, nullptr);
    EXPECT_EQ(standin->Format(), D3DFMT_INDEX16);
    EXPECT_EQ(standin->Pool(), D3DPOOL_MANAGED);
    ASSERT_EQ(standin->IndexCount(), 6u);
    for (UINT i = 0; i < 6; ++i) {
        EXPECT_EQ(standin->Index(i), written[i]) << i;
    }
    // A discard lock still returns the values last written, so the buffer keeps its 32-bit copy
    // between locks.
    const auto* back = static_cast<const std::uint32_t*>(buffer->Lock(Lock::Discard));
    EXPECT_TRUE(std::equal(written, written + 6, back));
    buffer->Unlock();
    // Activating also records the buffer's primitive type in the device state.
    EXPECT_EQ(device->GetState()->primitiveType, Type::TriangleList);
}

TEST_F(PrimitiveBufferTest, SixteenBitBufferKeepsTheLowBitsOfEachIndex)
{
    boost::intrusive_ptr<IPrimitiveBuffer> buffer = Make(Type::LineList, 1);
    auto* indices = static_cast<std::uint32_t*>(buffer->Lock(Lock::Normal));
    // 65536 and 65537 do not fit in 16 bits, so after the write-back and re-read only their low
    // bits, 0 and 1, remain.
    indices[0] = 65536;
    indices[1] = 65537;
    // Locking again writes the first lock back before reading.
    const auto* back = static_cast<const std::uint32_t*>(buffer->Lock(Lock::Normal));
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[1], 1u);
    buffer->Unlock();
}

TEST_F(PrimitiveBufferTest, IndexCountFollowsTypeWhileCountStaysThePrimitiveCount)
{
    struct Case {
        Type type;
        int bits;
        UINT indices;
    };
    // With a count of 5, a line list needs 2 indices each (10), a triangle list 3 each (15), and a
    // strip 5 + 2 (7). GetCount keeps answering 5 in every case.
    const Case cases[] = {{Type::LineList, 16, 10}, {Type::TriangleList, 32, 15},
                          {Type::TriangleStrip, 16, 7}, {Type::TriangleStrip, 32, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << ", " << c.bits << " bits");
        boost::intrusive_ptr<IPrimitiveBuffer> buffer = Make(c.type, 5, c.bits);
        EXPECT_EQ(buffer->GetCount(), 5);
        EXPECT_EQ(buffer->GetType(), c.type);
        buffer->Activate();
        ASSERT_NE(Bound(), nullptr);
        EXPECT_EQ(Bound()->IndexCount(), c.indices);
        EXPECT_EQ(Bound()->Format(), c.bits == 16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32);
    }
}

TEST_F(PrimitiveBufferTest, RefusedLockAnswersNullAndCopiesNothing)
{
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        boost::intrusive_ptr<IPrimitiveBuffer> buffer = Make(Type::TriangleList, 1, bits);
        // The device refuses the next Lock. The buffer then answers null, and the following Unlock
        // must not reach the device.
        D3d9::Adapter::FailNext(D3d9::DeviceMethod::Lock, D3DERR_INVALIDCALL);
        EXPECT_EQ(buffer->Lock(Lock::Normal), nullptr);
        const int unlocks = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::Unlock);
        buffer->Unlock();
        EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::Unlock), unlocks);
        // The next lock works again.
        EXPECT_NE(buffer->Lock(Lock::Normal), nullptr);
        buffer->Unlock();
    }
    // Each of the two refused locks logs one message at level 2.
    EXPECT_EQ(CountLogged(2), 2);
}

TEST_F(PrimitiveBufferTest, BuffersOfNoTypeOrSizeAreRefusedAndEmptyListsKept)
{
    struct Case {
        Type type;
        int count;
        int bits;
    };
    // The refused cases are a negative count, type 9, 8 or 0 bits, and 0x7FFFFFFF triangles at
    // three indices each.
    const Case cases[] = {{Type::LineList, -3, 32},
                          {Type(9), 4, 16},          {Type::TriangleList, 4, 8},
                          {Type::TriangleList, 4, 0}, {Type::TriangleList, 0x7FFFFFFF, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << ", " << c.count << ", " << c.bits);
        EXPECT_THROW(Make(c.type, c.count, c.bits), Vl::Core::Debug::Exception);
    }
    // A list that makes no primitive gets a buffer of none, which draws nothing.
    for (Type type : {Type::TriangleList, Type::TriangleStrip, Type::LineList}) {
        boost::intrusive_ptr<IPrimitiveBuffer> empty = Make(type, 0, 16);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetCount(), 0);
    }
}

TEST_F(PrimitiveBufferTest, PointBufferHandsOutTheSameWritableIndicesAndDrawsPoints)
{
    // A point list accepts a width of 12 bits and keeps its indices without a device buffer. Lock
    // returns the same pointer each time, and the values written stay there.
    boost::intrusive_ptr<IPrimitiveBuffer> points = Make(Type::PointList, 4, 12);
    ASSERT_TRUE(points);
    EXPECT_EQ(points->GetCount(), 4);
    EXPECT_EQ(points->GetType(), Type::PointList);
    auto* indices = static_cast<std::uint32_t*>(points->Lock(Lock::Normal));
    ASSERT_NE(indices, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) {
        indices[i] = 100 + i;
    }
    points->Unlock();
    auto* again = static_cast<std::uint32_t*>(points->Lock(Lock::Discard));
    EXPECT_EQ(again, indices);
    EXPECT_EQ(again[3], 103u);
    // The triangle list is activated first so the point list's own Activate must set the type
    // back. That triangle list is the only CreateIndexBuffer call in this test.
    Make(Type::TriangleList, 1)->Activate();
    points->Activate();
    EXPECT_EQ(device->GetState()->primitiveType, Type::PointList);
    EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::CreateIndexBuffer), 1);
}

TEST_F(PrimitiveBufferTest, BufferOutlivesItsDevice)
{
    boost::intrusive_ptr<IPrimitiveBuffer> buffer = Make(Type::TriangleStrip, 1);
    // The buffer keeps the device state alive after the device is released, and a lock, an unlock
    // and Activate still update that state.
    std::weak_ptr<Vl::OrrelD3d9::DeviceState> state = device->GetState();
    device.reset();
    ASSERT_FALSE(state.expired());
    static_cast<std::uint32_t*>(buffer->Lock(Lock::Normal))[2] = 7;
    buffer->Unlock();
    buffer->Activate();
    EXPECT_EQ(state.lock()->primitiveType, Type::TriangleStrip);
}

} // namespace
