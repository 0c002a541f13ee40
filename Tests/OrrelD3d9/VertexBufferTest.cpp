/*
 * Checks vertex buffers compiled from element lists. A buffer keeps one D3d9 vertex buffer per
 * element. Activate binds each one to its own stream slot, with the element's size as stride, and
 * sets the device state's vertex count, while Lock opens one element's buffer at a time. SetStream
 * swaps in a separately made stream only where the element matches, a declaration that Direct3D
 * refuses throws and is logged, and a buffer keeps the shared device state alive after its device
 * is gone.
 */
#include "DeviceFixture.h"

#include "OrrelD3d9/VertexStream.h"

#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"

#include "Core/Debug/Exception.h"

#include "D3d9/VertexBuffer.h"

namespace {

using namespace Vl::Orrel::Rendering;
using Lock = IResource::LockMode;

// A vertex element with the given usage, type, stream number and dynamic flag; its other fields
// keep their defaults.
VertexElement Element(int usage, int type, int stream = 0, bool dynamic = false)
{
    VertexElement element;
    element.usage = usage;
    element.type = type;
    element.stream = stream;
    element.dynamic = dynamic;
    return element;
}

class VertexBufferTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        // Every test here starts from an initialized device, so none of them calls
        // InitializeWindowed itself.
        DeviceFixture::SetUp();
        InitializeWindowed();
    }

    // Three elements on streams 0, 1 and 2 whose sizes are 12, 12 and 8 bytes, the strides the
    // activation test expects.
    const std::vector<VertexElement> elements = {Element(DeclUsage::Position, DeclType::Float3, 0),
                                                 Element(DeclUsage::Normal, DeclType::Float3, 1),
                                                 Element(DeclUsage::TexCoord, DeclType::Float2, 2)};
};

TEST_F(VertexBufferTest, ActivationBindsOneStreamPerElementWithItsSizeAsStride)
{
    boost::intrusive_ptr<IVertexBuffer> buffer =
        device->CreateVertexBuffer(device->Compile(elements), 10);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetCount(), 10);
    buffer->Activate();
    EXPECT_EQ(device->GetState()->vertexCount, 10);
    // Each stride is the element's byte size, and each buffer holds 10 vertices of it, e.g. 10 *
    // 12 = 120 bytes for the positions.
    const UINT strides[] = {12, 12, 8};
    for (UINT stream = 0; stream < 3; ++stream) {
        SCOPED_TRACE(stream);
        const auto& binding = Standin().State().Streams[stream];
        auto* standin = dynamic_cast<D3d9::VertexBuffer*>(binding.Buffer.Get());
        ASSERT_NE(standin, nullptr);
        EXPECT_EQ(binding.Offset, 0u);
        EXPECT_EQ(binding.Stride, strides[stream]);
        EXPECT_EQ(standin->Size(), 10 * strides[stream]);
        // Every stream buffer is write-only and lives in the default pool.
        EXPECT_EQ(standin->Usage(), DWORD(D3DUSAGE_WRITEONLY));
        EXPECT_EQ(standin->Pool(), D3DPOOL_DEFAULT);
    }
    // Slot 3 stays empty because only the three elements get streams.
    EXPECT_FALSE(Standin().State().Streams[3].Buffer.Get());
    EXPECT_TRUE(Standin().State().Declaration.Get());
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(VertexBufferTest, ElementsWithoutStreamNumbersStillGetOneStreamEach)
{
    // Vertex compilers leave every stream number 0: slots follow the declaration's order.
    const std::vector<VertexElement> unnumbered = {Element(DeclUsage::Position, DeclType::Float3),
                                                   Element(DeclUsage::TexCoord, DeclType::Float2)};
    boost::intrusive_ptr<IVertexBuffer> buffer =
        device->CreateVertexBuffer(device->Compile(unnumbered), 4);
    // With 4 vertices, float 11 is the last of the 12 position floats and float 7 the last of the
    // 8 texture-coordinate floats. The second Lock opens another buffer, so the two writes land in
    // separate storage.
    static_cast<float*>(buffer->Lock(Lock::Normal, unnumbered[0]))[11] = 1.5f;
    static_cast<float*>(buffer->Lock(Lock::Normal, unnumbered[1]))[7] = 2.5f;
    buffer->Unlock();
    // Relocking after Unlock reads both values back, which shows that each element kept its own
    // buffer.
    EXPECT_EQ(static_cast<float*>(buffer->Lock(Lock::Normal, unnumbered[0]))[11], 1.5f);
    EXPECT_EQ(static_cast<float*>(buffer->Lock(Lock::Normal, unnumbered[1]))[7], 2.5f);
    buffer->Unlock();
    buffer->Activate();
    // The second element is bound to slot 1 even though its stream number is 0, with the 8-byte
    // stride of Float2.
    EXPECT_EQ(Standin().State().Streams[1].Stride, 8u);
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(VertexBufferTest, LockingAnotherElementUnlocksTheFirstAndAMissingOneLocksNothing)
{
    boost::intrusive_ptr<IVertexBuffer> buffer =
        device->CreateVertexBuffer(device->Compile(elements), 4);
    buffer->Activate();
    auto standin = [&](UINT stream) {
        return dynamic_cast<D3d9::VertexBuffer*>(Standin().State().Streams[stream].Buffer.Get());
    };
    // Locking element 0 and then element 2 leaves only stream 2 locked: one buffer is open at a
    // time.
    ASSERT_NE(buffer->Lock(Lock::Normal, elements[0]), nullptr);
    EXPECT_TRUE(standin(0)->IsLocked());
    ASSERT_NE(buffer->Lock(Lock::Normal, elements[2]), nullptr);
    EXPECT_FALSE(standin(0)->IsLocked());
    EXPECT_TRUE(standin(2)->IsLocked());
    // An element the buffer does not hold answers null, and the open lock on stream 2 is released
    // as well.
    EXPECT_EQ(buffer->Lock(Lock::Normal, Element(DeclUsage::Color, DeclType::Color)), nullptr);
    for (UINT stream = 0; stream < 3; ++stream) {
        EXPECT_FALSE(standin(stream)->IsLocked()) << stream;
    }
    buffer->Unlock(); // nothing locked: nothing to do
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(VertexBufferTest, SetStreamReplacesOnlyTheStreamWithTheSameElement)
{
    boost::intrusive_ptr<IVertexBuffer> buffer =
        device->CreateVertexBuffer(device->Compile(elements), 4);
    boost::intrusive_ptr<IVertexStream> normals = device->CreateVertexStream(elements[1], 4);
    // The normals stream is filled and unlocked before it is handed to the buffer.
    static_cast<float*>(normals->Lock(Lock::Normal))[0] = 9.0f;
    normals->Unlock();
    buffer->SetStream(normals);
    // The buffer's Lock on the normal element now reads the replacement's data.
    EXPECT_EQ(static_cast<float*>(buffer->Lock(Lock::Normal, elements[1]))[0], 9.0f);
    buffer->Unlock();
    // This stream has the same number 1 but a colour element, so SetStream leaves slot 1 with the
    // normals and their stride of 12.
    boost::intrusive_ptr<IVertexStream> stranger =
        device->CreateVertexStream(Element(DeclUsage::Color, DeclType::Float4, 1), 4);
    buffer->SetStream(stranger);
    buffer->Activate();
    auto* bound = dynamic_cast<Vl::OrrelD3d9::VertexStream*>(normals.get());
    EXPECT_EQ(Standin().State().Streams[1].Buffer.Get(), bound->GetD3DBuffer().Get());
    EXPECT_EQ(Standin().State().Streams[1].Stride, 12u);
}

TEST_F(VertexBufferTest, RefusedDeclarationThrows)
{
    // Direct3D takes no element of type 17 (no data) in a declaration.
    try {
        device->Compile({Element(DeclUsage::Position, DeclType::Unused)});
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to create Direct3D9 Vertex Declaration.");
    }
    // Besides the exception, one entry of code 2 from the vertex declaration source records
    // Direct3D's D3DERR_INVALIDCALL.
    EXPECT_TRUE(Logged(2, "OrrelD3d9\\VertexDecl", 62,
                       "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."));
}

TEST_F(VertexBufferTest, BufferOutlivesItsDevice)
{
    boost::intrusive_ptr<IVertexBuffer> buffer =
        device->CreateVertexBuffer(device->Compile(elements), 4);
    // The buffer holds a share of the device state, so resetting the device does not make it
    // expire.
    std::weak_ptr<Vl::OrrelD3d9::DeviceState> state = device->GetState();
    device.reset();
    EXPECT_FALSE(state.expired()) << "the buffer shares the device state";
    static_cast<float*>(buffer->Lock(Lock::Normal, elements[0]))[0] = 1.0f;
    buffer->Unlock();
    // Activate still works on the state without its device and sets its vertex count to 4.
    buffer->Activate();
    EXPECT_EQ(state.lock()->vertexCount, 4);
    // Releasing the buffer drops the last share of the state.
    buffer.reset();
    EXPECT_TRUE(state.expired());
}

} // namespace
