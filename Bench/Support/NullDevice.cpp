/*
 * Implements a rendering device whose every create or compile call returns a new null resource
 * that keeps only what it was handed, and whose other calls ignore their arguments. The device
 * itself holds only its caps, and only Initialize and Resize change them afterwards. Buffers and
 * streams answer Lock with a private scratch vector, so code that fills vertices or indices runs
 * as it would on a real device. Programs take their type from the backend name, and queries are
 * ready at once.
 */
#include "Support/NullDevice.h"

#include "Core/Scripting/ScriptWrapper.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/IVertexStream.h"

#include <vector>

using namespace Vl::Orrel::Rendering;

namespace {

// Lock answers a scratch buffer large enough for what was asked, so writers run as usual.
class Scratch {
protected:
    // Resizes to exactly the size asked on every call; the vector keeps its capacity, so repeated
    // locks of the same size do not reallocate, while a larger one may move the data and leave an
    // earlier Lock's pointer dangling.
    void* Bytes(std::size_t size)
    {
        mBytes.resize(size);
        return mBytes.data();
    }

private:
    // Owned by each resource that derives from Scratch, so every buffer or stream has its own
    // bytes, freed with it.
    std::vector<unsigned char> mBytes;
};

// Keeps only the description; one surface is reported and Blit leaves the given surface untouched.
class NullTexture final : public ITexture {
public:
    explicit NullTexture(const SurfaceDesc& desc) : mDesc(desc) {}
    void Hint(int) override {}
    int GetCount() const override { return 1; }
    const SurfaceDesc& GetDesc() const override { return mDesc; }
    void Blit(Vl::Core::Drawing::Surface&, int) override {}

private:
    SurfaceDesc mDesc;
};

class NullVertexDecl final : public IVertexDecl {
public:
    explicit NullVertexDecl(std::vector<VertexElement> elements) : mElements(std::move(elements)) {}
    const std::vector<VertexElement>& GetElements() const override { return mElements; }

private:
    std::vector<VertexElement> mElements;
};

class NullVertexStream final : public IVertexStream, Scratch {
public:
    NullVertexStream(const VertexElement& element, int count) : mElement(element), mCount(count) {}
    void Hint(int) override {}
    int GetCount() const override { return mCount; }
    // Answers 64 bytes per vertex whatever the element and lock mode, e.g. 1000 vertices give
    // 64000 bytes.
    void* Lock(LockMode) override { return Bytes(std::size_t(mCount) * 64); }
    void Unlock() override {}
    const VertexElement& GetElement() const override { return mElement; }

private:
    VertexElement mElement;
    int mCount;
};

class NullVertexBuffer final : public IVertexBuffer, Scratch {
public:
    NullVertexBuffer(boost::intrusive_ptr<IVertexDecl> decl, int count)
        : mDecl(std::move(decl)), mCount(count)
    {
    }
    void Hint(int) override {}
    int GetCount() const override { return mCount; }
    boost::intrusive_ptr<IVertexDecl> GetDecl() const override { return mDecl; }
    // The element is ignored, so every element of the buffer writes into the same scratch bytes.
    void* Lock(LockMode, const VertexElement&) override { return Bytes(std::size_t(mCount) * 64); }
    void Unlock() override {}
    // The stream is not kept; GetDecl still answers the declaration given at creation.
    void SetStream(boost::intrusive_ptr<IVertexStream>&) override {}
    void Activate() override {}

private:
    boost::intrusive_ptr<IVertexDecl> mDecl;
    int mCount;
};

class NullPrimitiveBuffer final : public IPrimitiveBuffer, Scratch {
public:
    // Bits become whole bytes by integer division: 16 gives 2 and 32 gives 4.
    NullPrimitiveBuffer(Type type, int count, int indexBits)
        : mType(type), mCount(count), mIndexBytes(indexBits / 8)
    {
    }
    void Hint(int) override {}
    int GetCount() const override { return mCount; }
    // Room for four indices per primitive, e.g. 100 primitives with 16-bit indices give 800 bytes.
    void* Lock(LockMode) override { return Bytes(std::size_t(mCount) * 4 * std::size_t(mIndexBytes)); }
    void Unlock() override {}
    const Type& GetType() const override { return mType; }
    void Activate() override {}

private:
    Type mType;
    int mCount;
    int mIndexBytes;
};

// Reports no vertex elements, no parameters and one pass; parameter and filter calls are dropped.
class NullProgram final : public IProgram {
public:
    explicit NullProgram(Type type) : mType(type) {}
    Type GetType() const override { return mType; }
    const std::vector<VertexElement>& GetVertexElements() const override { return mElements; }
    int GetPassCount() const override { return 1; }
    void Begin(int) override {}
    void End() override {}
    const std::map<std::string, ParameterDesc>& GetParameters() const override { return mParameters; }
    void SetParameter(const std::string&, boost::any&) override {}
    void SetParameter(const ParameterDesc&, boost::any&) override {}
    void SetTextureFilter(const ParameterDesc&, Filter, bool) override {}
    void SetTextureFilter(const std::string&, Filter, bool) override {}

private:
    Type mType;
    std::vector<VertexElement> mElements;
    std::map<std::string, ParameterDesc> mParameters;
};

class NullQuery final : public IQuery {
public:
    void Start() override {}
    void End() override {}
    bool IsReady() override { return true; }
    // Answers a boost::any holding the int 0.
    boost::any GetResult() override { return boost::any(0); }
};

} // namespace

// Registers NullDevice as an Actor in reflection and declares IDevice as an interface it provides.
class NullDevice::NullDeviceType
    : public Vl::Core::Reflection::ClassType<NullDevice, Vl::Core::Engine::Actor> {
public:
    NullDeviceType() { AddInterface<IDevice>(); }
};

NullDevice::NullDeviceType NullDevice::sNullDeviceType;

const Vl::Core::Reflection::IType& NullDevice::GetType() const
{
    // A scripted instance reports the script wrapper's type instead of the registered one.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sNullDeviceType;
}

// Defaults stand until Initialize or Resize: 640 by 480, shader level 2, a texel offset of -0.5.
NullDevice::NullDevice()
{
    mCaps.MaxTextureWidth = mCaps.MaxTextureHeight = 4096;
    mCaps.MaxVolumeExtent = 256;
    mCaps.MaxVertexIndex = 0xFFFFFF;
    mCaps.MaxPrimitiveCount = 0xFFFFFF;
    mCaps.MaxStreams = 16;
    mCaps.Description = "[NullDevice][none][none]";
    mCaps.PixelShaderLevel = mCaps.VertexShaderLevel = 2;
    mCaps.Width = 640;
    mCaps.Height = 480;
    mCaps.TexelOffset = -0.5f;
}

// Only the back buffer's width and height are used; refresh rate, window and windowed are ignored,
// and it never fails.
bool NullDevice::Initialize(SurfaceDesc& backBuffer, int, WinHandle, bool)
{
    mCaps.Width = backBuffer.width;
    mCaps.Height = backBuffer.height;
    return true;
}

void NullDevice::Resize(int width, int height)
{
    mCaps.Width = width;
    mCaps.Height = height;
}

boost::intrusive_ptr<ITexture> NullDevice::CreateTexture(const SurfaceDesc& desc, int, bool)
{
    // Kind and dynamic are ignored; the raw pointer is adopted by the returned intrusive_ptr.
    return new NullTexture(desc);
}

boost::intrusive_ptr<IVertexDecl> NullDevice::Compile(const std::vector<VertexElement>& elements)
{
    return new NullVertexDecl(elements);
}

boost::intrusive_ptr<IProgram> NullDevice::Compile(const std::string&, const std::string& backend,
                                                   std::vector<std::string>&)
{
    // Only "CGFRAGMENT" gives a fragment program; any other backend, empty or unknown included,
    // gives a vertex program. The source is not read and no errors are ever added.
    return new NullProgram(backend == "CGFRAGMENT" ? IProgram::Type::Fragment
                                                   : IProgram::Type::Vertex);
}

boost::intrusive_ptr<IVertexBuffer>
NullDevice::CreateVertexBuffer(const boost::intrusive_ptr<IVertexDecl>& decl, int vertexCount)
{
    return new NullVertexBuffer(decl, vertexCount);
}

boost::intrusive_ptr<IVertexStream> NullDevice::CreateVertexStream(const VertexElement& element,
                                                                   int vertexCount)
{
    return new NullVertexStream(element, vertexCount);
}

boost::intrusive_ptr<IPrimitiveBuffer>
NullDevice::CreatePrimitiveBuffer(IPrimitiveBuffer::Type type, int primitiveCount, int indexBits,
                                  bool)
{
    // The dynamic flag is ignored.
    return new NullPrimitiveBuffer(type, primitiveCount, indexBits);
}

boost::intrusive_ptr<IQuery> NullDevice::CreateQuery(int)
{
    return new NullQuery();
}
