#pragma once
// A vertex buffer of the recording device: one RecordingVertexStream per declared element.

#include "Orrel/Rendering/IVertexBuffer.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingVertexBuffer : public Vl::Orrel::Rendering::IVertexBuffer {
public:
    RecordingVertexBuffer(boost::shared_ptr<DeviceContext> context,
                          boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> decl,
                          int vertexCount);
    ~RecordingVertexBuffer() override;

    void Hint(int hint) override;
    int GetCount() const override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> GetDecl() const override;
    void* Lock(LockMode mode, const Vl::Orrel::Rendering::VertexElement& element) override;
    void Unlock() override;
    // Replaces the stream carrying the same element; a null stream or one whose element the
    // buffer does not carry is logged at code 2 and ignored.
    void SetStream(boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>& stream) override;
    void Activate() override;

    // For tests, not recorded: the stream carrying the element (null for none), its bytes
    // (empty for none), its values as T, and whether any stream is locked now.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>
    FindStream(const Vl::Orrel::Rendering::VertexElement& element) const;
    std::vector<std::uint8_t> GetBytes(const Vl::Orrel::Rendering::VertexElement& element) const;
    template <class T>
    std::vector<T> Read(const Vl::Orrel::Rendering::VertexElement& element) const
    {
        const std::vector<std::uint8_t> bytes = GetBytes(element);
        std::vector<T> values(bytes.size() / sizeof(T));
        if (!values.empty()) {
            std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        }
        return values;
    }
    bool IsLocked() const;
    int PeekCount() const { return mVertexCount; }

private:
    boost::shared_ptr<DeviceContext> mContext;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> mDecl;
    int mVertexCount;
    std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>> mStreams;
    int mLocked = -1; // index of the locked stream, -1 for none
};

} // namespace Vl::TestSupport
