#pragma once
// One stream of vertex data of the recording device, held in real memory.

#include "Orrel/Rendering/IVertexStream.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingVertexStream : public Vl::Orrel::Rendering::IVertexStream {
public:
    // vertexCount values of the element's type, zero-filled.
    RecordingVertexStream(boost::shared_ptr<DeviceContext> context,
                          const Vl::Orrel::Rendering::VertexElement& element, int vertexCount);
    ~RecordingVertexStream() override;

    void Hint(int hint) override;
    int GetCount() const override;
    // Discard fills the memory with the byte 0xCD, so code that reads old contents after a
    // discard sees garbage, as it may on hardware.
    void* Lock(LockMode mode) override;
    void Unlock() override;
    const Vl::Orrel::Rendering::VertexElement& GetElement() const override;

    // For tests: the stream's bytes, and whether it is locked now. Not recorded.
    const std::vector<std::uint8_t>& GetBytes() const { return mBytes; }
    bool IsLocked() const { return mLocked; }
    const Vl::Orrel::Rendering::VertexElement& PeekElement() const { return mElement; }
    // Unlocks without recording a call (used by the buffer that owns the stream).
    void UnlockSilently() { mLocked = false; }
    void* LockSilently(LockMode mode);

private:
    boost::shared_ptr<DeviceContext> mContext;
    Vl::Orrel::Rendering::VertexElement mElement;
    int mVertexCount;
    std::vector<std::uint8_t> mBytes;
    bool mLocked = false;
};

} // namespace Vl::TestSupport
