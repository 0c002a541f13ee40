#pragma once
// A rendering device for benches: accepts every call of the rendering contract and does nothing
// with it, so a bench of the engine's frame measures the engine alone. Its resources hold no
// memory beyond a lock buffer; programs have no parameters; queries are ready with 0.

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Orrel/Rendering/IDevice.h"

// In the global namespace so that its registered type name is "NullDevice".
class NullDevice : public Vl::Core::Engine::Actor, public Vl::Orrel::Rendering::IDevice {
public:
    VL_TYPE_DECLARATION(NullDevice)

    NullDevice();
    const Vl::Core::Reflection::IType& GetType() const override;

    const Vl::Orrel::Rendering::DeviceCaps& GetCaps() const override { return mCaps; }
    bool Initialize(Vl::Orrel::Rendering::SurfaceDesc& backBuffer, int refreshRate,
                    Vl::Orrel::Rendering::WinHandle window, bool windowed) override;
    void Shutdown() override {}
    void Begin() override {}
    void End() override {}
    void Resize(int width, int height) override;
    void SetViewport(float, float, float, float) override {}
    void Clear(bool, bool, bool) override {}
    void Flip(bool) override {}
    void SetState(State, boost::any&) override {}
    void Draw(int, int primitiveCount) override { mPrimitives += primitiveCount; }
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>
    CreateTexture(const Vl::Orrel::Rendering::SurfaceDesc& desc, int kind, bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>
    Compile(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    Compile(const std::string& source, const std::string& backend,
            std::vector<std::string>& errors) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>
    CreateVertexBuffer(const boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>& decl,
                       int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>
    CreateVertexStream(const Vl::Orrel::Rendering::VertexElement& element, int vertexCount) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>
    CreatePrimitiveBuffer(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type, int primitiveCount,
                          int indexBits, bool dynamic) override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> CreateQuery(int type) override;

    // Primitives the Draw calls asked for, all told (so a bench can check the frame drew).
    long long Primitives() const { return mPrimitives; }

private:
    Vl::Orrel::Rendering::DeviceCaps mCaps;
    long long mPrimitives = 0;
};
