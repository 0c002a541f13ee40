/*
 * Owns one Direct3D 9 vertex buffer for a single element and tracks whether it is locked. Lock
 * always releases a previous lock first, and Unlock does nothing when no lock is held, so the
 * destructor and VertexBuffer can call Unlock at any time. GetStride, taken from the element's
 * type size, is the stride the buffer is bound with.
 */
#include "OrrelD3d9/VertexStream.h"

#include "OrrelD3d9/Declarations.h"
#include "OrrelD3d9/Report.h"

#include <cstdint>

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\VertexStream";
// Vertices that 16-bit indices can still address.
constexpr int Max16BitVertices = 0x10000;

// Buffer bytes for the stream; 0 (which Direct3D refuses) for a count below 1 or a size past
// what one buffer can hold.
UINT BufferLength(int vertexCount, int elementSize)
{
    if (vertexCount < 1 || elementSize < 1) {
        return 0;
    }
    // The product is taken in 64 bits so it cannot overflow; for example, 100000 vertices of 16
    // bytes give 1600000, while any result above 4294967295 yields 0.
    const std::uint64_t length = std::uint64_t(vertexCount) * std::uint64_t(elementSize);
    return length > 0xFFFFFFFFu ? 0 : static_cast<UINT>(length);
}

} // namespace

VertexStream::VertexStream(const Win32::ComPtr<IDirect3DDevice9>& device,
                           const Vl::Orrel::Rendering::VertexElement& element, int vertexCount)
    : mDevice(device), mVertexCount(vertexCount), mElement(element)
{
    const char* const function = __PRETTY_FUNCTION__;
    if (vertexCount > Max16BitVertices) {
        Report(2, function, Source, 35,
               "Creating vertex stream with more vertices than 16 bit indices can handle, this "
               "can cause problems on some hardware.");
    }
    const DWORD usage = element.dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY
                                        : D3DUSAGE_WRITEONLY;
    if (mDevice) {
        Check(mDevice->CreateVertexBuffer(BufferLength(vertexCount, GetDeclTypeSize(element.type)),
                                          usage, 0, D3DPOOL_DEFAULT,
                                          mBuffer.ReleaseAndGetAddressOf(), nullptr),
              function, Source, 79);
    }
    // Also reached with a null device, since no buffer is created then.
    if (!mBuffer) {
        Fail(function, Source, 83, "Unable to create Direct3D9 Vertex buffer");
    }
}

VertexStream::~VertexStream() { Unlock(); }

void VertexStream::Hint(int /*hint*/) {}

int VertexStream::GetCount() const { return mVertexCount; }

void* VertexStream::Lock(LockMode mode)
{
    Unlock();
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer; if the lock fails, mLocked stays null after
    // the Unlock above, so null is returned.
    if (Check(mBuffer->Lock(0, 0, &data, mode == LockMode::Discard ? D3DLOCK_DISCARD : 0),
              __PRETTY_FUNCTION__, Source, 117)) {
        mLocked = data;
    }
    return mLocked;
}

void VertexStream::Unlock()
{
    if (!mLocked) {
        return;
    }
    Check(mBuffer->Unlock(), __PRETTY_FUNCTION__, Source, 129);
    // Cleared even when Unlock fails, so a later call does not unlock a second time.
    mLocked = nullptr;
}

const Vl::Orrel::Rendering::VertexElement& VertexStream::GetElement() const { return mElement; }

UINT VertexStream::GetStride() const
{
    return static_cast<UINT>(GetDeclTypeSize(mElement.type));
}

} // namespace Vl::OrrelD3d9
