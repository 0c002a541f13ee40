/*
 * A value-parameterised GoogleTest suite that checks any IDevice implementation against the
 * rendering contract. A DeviceContractFactory supplies a fresh device for each test, plus hooks
 * that read back what the device did: its hardware batches, its pixels, its present count and its
 * enabled clip planes. DeviceContractTest::SetUp makes the device through GetParam().
 * PrepareTriangles builds a declaration, a three-vertex buffer and a primitive buffer, then
 * activates them, and must run before any test that draws. The tests cover the caps, the value
 * type of each state, buffer limits and locking, splitting of draws into batches, clear and flip,
 * clip planes, render targets, program parameters, errors from an unknown back end, and occlusion
 * queries.
 */
#pragma once
// The rendering contract as a value-parameterised suite, run against any device.
//
// Include this header in exactly one source file of a test program and instantiate it with a
// factory of the device under test:
//
//     class MyFactory : public Vl::TestSupport::DeviceContractFactory { ... };
//     MyFactory factory;
//     INSTANTIATE_TEST_SUITE_P(MyDevice, DeviceContractTest, ::testing::Values(&factory),
//                              Vl::TestSupport::DeviceContractName());

#include "Core/Debug/Exception.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/RenderStates.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace Vl::TestSupport {

// What the suite needs of a device beyond the contract.
class DeviceContractFactory {
public:
    // Lets a factory be destroyed through a pointer to this base.
    virtual ~DeviceContractFactory() = default;
    // A new device, initialised windowed on a back buffer of 64 x 48 pixels. Its limits
    // (MaxStreams, MaxVertexIndex, MaxPrimitiveCount) should be small where the device lets a
    // test set them: the suite allocates buffers exactly at and one past them.
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> Create() = 0;
    // The same without occlusion queries; null when the device cannot be made so.
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> CreateWithoutQueries() = 0;
    // The hardware draw calls the device issued since it was made, in order.
    virtual std::vector<DrawBatch> GetBatches(Vl::Orrel::Rendering::IDevice& device) = 0;
    // A back-buffer pixel as ARGB (alpha in the top byte).
    virtual std::uint32_t ReadPixel(Vl::Orrel::Rendering::IDevice& device, int x, int y) = 0;
    // The number of frames the device presented since it was made.
    virtual int GetPresentCount(Vl::Orrel::Rendering::IDevice& device) = 0;
    // A pixel of the frame presented last, as ARGB.
    virtual std::uint32_t ReadPresentedPixel(Vl::Orrel::Rendering::IDevice& device, int x,
                                             int y) = 0;
    // The user clip planes the device has enabled, in plane order, as their coefficients
    // (a, b, c, d).
    virtual std::vector<std::array<float, 4>>
    GetEnabledClipPlanes(Vl::Orrel::Rendering::IDevice& device) = 0;
    // A compiled program of the type with the parameters "Scale" (float), "Tint" (float4),
    // "Bones" (an array of 60 float4x4) and "Diffuse" (a texture).
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    CompileTestProgram(Vl::Orrel::Rendering::IDevice& device,
                       Vl::Orrel::Rendering::IProgram::Type type) = 0;
    // Binds what the device needs to draw the contract's triangles (programs, for instance).
    virtual void PrepareDraw(Vl::Orrel::Rendering::IDevice& /*device*/) {}
};

// Printed without its address, so test names stay the same from run to run.
inline void PrintTo(DeviceContractFactory* /*factory*/, std::ostream* os)
{
    *os << "factory";
}

// Names the instances "Device0", "Device1", ... so test names stay the same from run to run.
struct DeviceContractName {
    // info.index counts the values given to ::testing::Values from zero, so a single factory
    // produces the one instance Device0.
    std::string operator()(const ::testing::TestParamInfo<DeviceContractFactory*>& info) const
    {
        return "Device" + std::to_string(info.index);
    }
};

} // namespace Vl::TestSupport

namespace DeviceContractDetail {

using namespace Vl::Orrel::Rendering;
using Vl::Core::Math::Plane;
using Vl::Core::Math::Vector4;
using State = IDevice::State;
using Lock = IResource::LockMode;

// Sets only usage, type and usageIndex. Every other field, such as dynamic, keeps what
// VertexElement's default construction gives it.
inline VertexElement Element(int usage, int type, int usageIndex = 0)
{
    VertexElement element;
    element.usage = usage;
    element.type = type;
    element.usageIndex = usageIndex;
    return element;
}

// A value of a near-miss type for the state: what a careless caller would pass.
inline boost::any WrongValue(State state)
{
    // boost::any holds its exact type, so each branch stores a type that would convert implicitly
    // in C++ but is not the type GetStateValueType asks for. For example, a float state gets the
    // double 1.0 and a bool state gets the int 1, so an any_cast to the expected type throws
    // bad_any_cast.
    const std::type_info& type = GetStateValueType(state);
    if (type == typeid(int)) return boost::any(0u);
    if (type == typeid(unsigned int)) return boost::any(0);
    if (type == typeid(float)) return boost::any(1.0);
    if (type == typeid(bool)) return boost::any(1);
    if (type == typeid(unsigned char)) return boost::any(0);
    if (type == typeid(Vector4<float>)) return boost::any(Vl::Core::Math::Vector3<float>());
    if (type == typeid(boost::intrusive_ptr<ITexture>)) return boost::any(static_cast<ITexture*>(nullptr));
    if (type == typeid(std::vector<Plane<float>>)) return boost::any(Plane<float>());
    // Any type not matched above lands here, which in practice means the enumerated states. They
    // get a plain int.
    return boost::any(int(0)); // the enumerations: their number instead of the enumerator
}

} // namespace DeviceContractDetail

// One device per test, made by the factory under test. The buffer members keep the resources from
// PrepareTriangles referenced until the fixture is destroyed, so they outlive every draw that uses
// them.
class DeviceContractTest
    : public ::testing::TestWithParam<Vl::TestSupport::DeviceContractFactory*> {
protected:
    using IDevice = Vl::Orrel::Rendering::IDevice;

    void SetUp() override
    {
        // If the ASSERT below fails, it returns from SetUp only, and GoogleTest then does not run
        // the test body.
        mDevice = GetParam()->Create();
        ASSERT_TRUE(mDevice);
    }

    IDevice& Device() { return *mDevice; }
    // The reference points into the device, so it is valid only while mDevice lives.
    const Vl::Orrel::Rendering::DeviceCaps& Caps() { return mDevice->GetCaps(); }

    // The value's type is deduced from the argument, so callers must pass the exact type the state
    // reads: 1.0f rather than 1.0 for a float state, and an intrusive_ptr rather than a raw
    // pointer for a texture.
    void Set(IDevice::State state, boost::any value) { mDevice->SetState(state, value); }

    // A buffer of `count` primitives of the type whose indices are all 0, 1 and 2 in turn,
    // over a vertex buffer of three positions; both activated.
    void PrepareTriangles(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type, int count)
    {
        using namespace DeviceContractDetail;
        // One Float3 position element is all the contract's triangles need.
        mDecl = mDevice->Compile({Element(DeclUsage::Position, DeclType::Float3)});
        ASSERT_TRUE(mDecl);
        mVertices = mDevice->CreateVertexBuffer(mDecl, 3);
        ASSERT_TRUE(mVertices);
        // Locking an element gives that element's data packed across the vertices, as
        // VertexBufferHoldsEachElementPacked checks. The nine floats therefore go in as x, y, z
        // for each of the three vertices in turn.
        float* positions = static_cast<float*>(
            mVertices->Lock(Lock::Normal, Element(DeclUsage::Position, DeclType::Float3)));
        ASSERT_NE(positions, nullptr);
        const float corners[9] = {-1, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f};
        std::memcpy(positions, corners, sizeof(corners));
        mVertices->Unlock();
        // The third argument is the index width in bits, as in the cases of
        // IndicesRoundTripThroughEveryTypeAndWidth.
        mPrimitives = mDevice->CreatePrimitiveBuffer(type, count, 16, false);
        ASSERT_TRUE(mPrimitives);
        // The suite reads and writes locked indices as 32-bit values whatever the buffer's width.
        auto* indices = static_cast<std::uint32_t*>(mPrimitives->Lock(Lock::Normal));
        ASSERT_NE(indices, nullptr);
        // i % 3 gives the sequence 0, 1, 2, 0, 1, 2, ..., so every index stays within the three
        // vertices. This holds for any type and count.
        for (int i = 0; i < GetIndexCount(type, count); ++i) {
            indices[i] = std::uint32_t(i % 3);
        }
        mPrimitives->Unlock();
        // Both buffers are activated after Unlock, and PrepareDraw runs last, so the factory binds
        // its programs on top of the buffers that are already active.
        mVertices->Activate();
        mPrimitives->Activate();
        GetParam()->PrepareDraw(*mDevice);
    }

    boost::intrusive_ptr<IDevice> mDevice;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> mDecl;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer> mVertices;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer> mPrimitives;
};

// MaxVertexIndex must exceed 3 because PrepareTriangles needs a buffer of three vertices. The
// description must be enclosed in square brackets.
TEST_P(DeviceContractTest, InitializeReportsBackBufferSizeAndUsableLimits)
{
    const auto& caps = Caps();
    EXPECT_EQ(caps.Width, 64);
    EXPECT_EQ(caps.Height, 48);
    EXPECT_GT(caps.MaxTextureWidth, 0);
    EXPECT_GT(caps.MaxTextureHeight, 0);
    EXPECT_GT(caps.MaxVertexIndex, 3);
    EXPECT_GT(caps.MaxPrimitiveCount, 0);
    EXPECT_GT(caps.MaxStreams, 0);
    EXPECT_EQ(caps.Description.front(), '[');
    EXPECT_EQ(caps.Description.back(), ']');
}

TEST_P(DeviceContractTest, EveryStateTakesItsOwnValueType)
{
    using namespace DeviceContractDetail;
    // Walks every state number from 0 up to StateCount - 1. This relies on the states being
    // numbered consecutively from zero.
    for (int state = 0; state < IDevice::StateCount; ++state) {
        SCOPED_TRACE(GetStateName(State(state)));
        // A state's own default has its expected type, so no state may throw when given it.
        boost::any value = GetStateDefault(State(state));
        EXPECT_NO_THROW(Device().SetState(State(state), value));
    }
    std::vector<Plane<float>> planes = {Plane<float>(0, 1, 0, 0), Plane<float>(1, 0, 0, -2)};
    // A list of several planes and an empty list are both valid values for ClipPlanes.
    EXPECT_NO_THROW(Set(State::ClipPlanes, planes));
    EXPECT_NO_THROW(Set(State::ClipPlanes, std::vector<Plane<float>>()));
}

// Each state receives the near-miss value from WrongValue and must reject it with bad_any_cast
// rather than convert it.
TEST_P(DeviceContractTest, StateValueOfAnotherTypeThrowsBadAnyCast)
{
    using namespace DeviceContractDetail;
    for (int state = 0; state < IDevice::StateCount; ++state) {
        // The stencil masks read no value: any value sets all bits.
        if (State(state) == State::StencilMask || State(state) == State::StencilWriteMask) {
            continue;
        }
        SCOPED_TRACE(GetStateName(State(state)));
        boost::any value = WrongValue(State(state));
        EXPECT_THROW(Device().SetState(State(state), value), boost::bad_any_cast);
    }
}

// The three numbers lie just past the table, far past it and below it. Each must raise the
// engine's own exception, checked before the value is ever cast.
TEST_P(DeviceContractTest, StateOutsideTheTableThrowsEngineException)
{
    for (int state : {IDevice::StateCount, IDevice::StateCount + 10, -1}) {
        boost::any value = 0;
        EXPECT_THROW(Device().SetState(IDevice::State(state), value), Vl::Core::Debug::Exception)
            << "state " << state;
    }
}

// Builds MaxStreams TexCoord elements with usage indices 0 to MaxStreams - 1. Those must compile
// and read back equal, in order; one element more must throw.
TEST_P(DeviceContractTest, DeclarationLimitIsMaxStreams)
{
    using namespace DeviceContractDetail;
    std::vector<VertexElement> elements;
    for (int i = 0; i < Caps().MaxStreams; ++i) {
        elements.push_back(Element(DeclUsage::TexCoord, DeclType::Float2, i));
    }
    boost::intrusive_ptr<IVertexDecl> decl = Device().Compile(elements);
    ASSERT_TRUE(decl);
    EXPECT_EQ(decl->GetElements(), elements);
    elements.push_back(Element(DeclUsage::TexCoord, DeclType::Float2, Caps().MaxStreams));
    EXPECT_THROW(Device().Compile(elements), Vl::Core::Debug::Exception);
}

// A count equal to MaxVertexIndex is the largest allowed. With a limit of 8, for instance, 8
// vertices succeed and 9 throw, for a buffer and for a stream alike.
TEST_P(DeviceContractTest, VertexCountLimitIsMaxVertexIndex)
{
    using namespace DeviceContractDetail;
    const VertexElement element = Element(DeclUsage::Position, DeclType::Float1);
    boost::intrusive_ptr<IVertexDecl> decl = Device().Compile({element});
    const int max = Caps().MaxVertexIndex;
    boost::intrusive_ptr<IVertexBuffer> buffer = Device().CreateVertexBuffer(decl, max);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetCount(), max);
    EXPECT_THROW(Device().CreateVertexBuffer(decl, max + 1), Vl::Core::Debug::Exception);
    EXPECT_TRUE(Device().CreateVertexStream(element, max));
    EXPECT_THROW(Device().CreateVertexStream(element, max + 1), Vl::Core::Debug::Exception);
}

TEST_P(DeviceContractTest, VertexBufferHoldsEachElementPacked)
{
    using namespace DeviceContractDetail;
    const std::vector<VertexElement> elements = {
        Element(DeclUsage::Position, DeclType::Float3), Element(DeclUsage::Normal, DeclType::Float3),
        Element(DeclUsage::TexCoord, DeclType::Float2), Element(DeclUsage::BlendWeight, DeclType::Float4),
        Element(DeclUsage::PointSize, DeclType::Float1)};
    boost::intrusive_ptr<IVertexBuffer> buffer = Device().CreateVertexBuffer(Device().Compile(elements), 5);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetDecl()->GetElements(), elements);
    for (std::size_t e = 0; e < elements.size(); ++e) {
        // Dividing GetElementSize by 4, the size of a float, reads it as a size in bytes. A
        // 12-byte Float3 over 5 vertices gives 3 x 5 = 15 floats.
        const int floats = GetElementSize(elements[e].type) / 4 * 5;
        // Each element is locked in turn with no Unlock in between. The single Unlock after the
        // loop releases them all.
        float* data = static_cast<float*>(buffer->Lock(Lock::Normal, elements[e]));
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < floats; ++i) {
            // 100 * e + i is different for every element, so if two element regions overlapped,
            // the read-back below would show it.
            data[i] = float(100 * e + i);
        }
    }
    buffer->Unlock();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        SCOPED_TRACE(e);
        const int floats = GetElementSize(elements[e].type) / 4 * 5;
        const float* data = static_cast<const float*>(buffer->Lock(Lock::Normal, elements[e]));
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < floats; ++i) {
            // ASSERT stops at the first wrong value, so a broken layout reports one failure
            // instead of dozens.
            ASSERT_EQ(data[i], float(100 * e + i)) << "value " << i;
        }
    }
    buffer->Unlock();
}

TEST_P(DeviceContractTest, LockOfAnElementTheBufferLacksIsNullAndUnlocksTheLockedOne)
{
    using namespace DeviceContractDetail;
    const VertexElement position = Element(DeclUsage::Position, DeclType::Float3);
    boost::intrusive_ptr<IVertexBuffer> buffer = Device().CreateVertexBuffer(Device().Compile({position}), 2);
    float* data = static_cast<float*>(buffer->Lock(Lock::Normal, position));
    ASSERT_NE(data, nullptr);
    data[0] = 7.0f;
    // Same usage, another field: not the element the buffer carries.
    for (VertexElement other : {Element(DeclUsage::Normal, DeclType::Float3),
                                Element(DeclUsage::Position, DeclType::Float4),
                                Element(DeclUsage::Position, DeclType::Float3, 1)}) {
        // Each element differs from the buffer's in just one of usage, type or usageIndex, and
        // each must answer null.
        EXPECT_EQ(buffer->Lock(Lock::Normal, other), nullptr);
    }
    VertexElement dynamic = position;
    dynamic.dynamic = true;
    // An element that differs only in its dynamic flag is also not the buffer's element.
    EXPECT_EQ(buffer->Lock(Lock::Normal, dynamic), nullptr);
    buffer->Unlock(); // nothing locked: does nothing
    const float* again = static_cast<const float*>(buffer->Lock(Lock::Normal, position));
    ASSERT_NE(again, nullptr);
    // The value written before the failed locks is still there.
    EXPECT_EQ(again[0], 7.0f);
    buffer->Unlock();
}

TEST_P(DeviceContractTest, LockingASecondElementKeepsWhatWasWrittenToTheFirst)
{
    using namespace DeviceContractDetail;
    const VertexElement position = Element(DeclUsage::Position, DeclType::Float3);
    const VertexElement texCoord = Element(DeclUsage::TexCoord, DeclType::Float2);
    boost::intrusive_ptr<IVertexBuffer> buffer =
        Device().CreateVertexBuffer(Device().Compile({position, texCoord}), 4);
    // Index 11 is the last float of 4 Float3 positions (4 x 3 = 12), and index 7 below is the last
    // float of 4 Float2 coordinates (4 x 2 = 8). Each write therefore hits the end of its
    // element's region.
    static_cast<float*>(buffer->Lock(Lock::Normal, position))[11] = 3.5f;
    static_cast<float*>(buffer->Lock(Lock::Normal, texCoord))[7] = -2.0f; // first not unlocked
    buffer->Unlock();
    EXPECT_EQ(static_cast<const float*>(buffer->Lock(Lock::Normal, position))[11], 3.5f);
    EXPECT_EQ(static_cast<const float*>(buffer->Lock(Lock::Normal, texCoord))[7], -2.0f);
    buffer->Unlock();
}

TEST_P(DeviceContractTest, IndicesRoundTripThroughEveryTypeAndWidth)
{
    using namespace DeviceContractDetail;
    using Type = IPrimitiveBuffer::Type;
    struct Case {
        Type type;
        int bits;
        // The 16-bit cases use the 16-bit maximum. The 32-bit cases use values above 65535 that
        // only a genuine 32-bit store keeps.
        std::uint32_t largest; // the largest index the width carries
    };
    const Case cases[] = {
        {Type::TriangleList, 16, 65535u}, {Type::TriangleStrip, 16, 65535u},
        {Type::LineList, 16, 65535u},     {Type::TriangleList, 32, 0xFFFFFFFEu},
        {Type::TriangleStrip, 32, 70000u}, {Type::LineList, 32, 65536u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << ", " << c.bits << " bits");
        boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer> buffer =
            Device().CreatePrimitiveBuffer(c.type, 5, c.bits, false);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetCount(), 5);
        EXPECT_EQ(buffer->GetType(), c.type);
        const int count = GetIndexCount(c.type, 5);
        auto* indices = static_cast<std::uint32_t*>(buffer->Lock(Lock::Normal));
        ASSERT_NE(indices, nullptr);
        for (int i = 0; i < count; ++i) {
            // Only the last index carries the large value. The others, i * 1000 + 1, stay below
            // 65535 for any i under 65, so they fit both widths.
            indices[i] = i == count - 1 ? c.largest : std::uint32_t(i * 1000 + 1);
        }
        buffer->Unlock();
        const auto* back = static_cast<const std::uint32_t*>(buffer->Lock(Lock::Normal));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(back[i], i == count - 1 ? c.largest : std::uint32_t(i * 1000 + 1))
                << "index " << i;
        }
        buffer->Unlock();
    }
}

TEST_P(DeviceContractTest, LongDrawsAreSplitIntoConsecutiveBatchesWithinMaxPrimitiveCount)
{
    // The contract fixes only that a long draw becomes consecutive batches, none larger than
    // MaxPrimitiveCount, that together cover the draw; a device may keep a margin below it.
    using Batch = Vl::TestSupport::DrawBatch;
    // The cases are: no primitives, one primitive, exactly the limit, one past the limit, and more
    // than twice the limit from a start that is not zero.
    const int max = Caps().MaxPrimitiveCount;
    struct Case {
        int first;
        int count;
    };
    const std::vector<Case> cases = {{0, 0}, {0, 1}, {0, max}, {0, max + 1}, {2, 2 * max + 3}};
    // The buffer holds 2 * max + 5 primitives, so the last case (2, 2 * max + 3) ends exactly at
    // the buffer's end. With a max of 10, for instance, that is primitives 2 to 24 of 25.
    PrepareTriangles(Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList, 2 * max + 5);
    Device().Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Draw(" << c.first << ", " << c.count << ")");
        // Counting the batches before the draw isolates the ones this draw issued.
        const std::size_t before = GetParam()->GetBatches(Device()).size();
        Device().Draw(c.first, c.count);
        const std::vector<Batch> all = GetParam()->GetBatches(Device());
        const std::vector<Batch> issued(all.begin() + std::ptrdiff_t(before), all.end());
        int next = c.first;
        for (std::size_t i = 0; i < issued.size(); ++i) {
            EXPECT_EQ(issued[i].first, next) << "batch " << i << " is not consecutive";
            EXPECT_GE(issued[i].count, 1) << "batch " << i;
            EXPECT_LE(issued[i].count, max) << "batch " << i;
            next = issued[i].first + issued[i].count;
        }
        EXPECT_EQ(next, c.first + c.count) << "the batches do not cover the draw";
        // Zero primitives must issue no batch, and one primitive exactly one. Larger counts may be
        // split in any way that obeys the checks above.
        if (c.count <= 1) {
            EXPECT_EQ(issued.size(), std::size_t(c.count));
        }
    }
    Device().End();
    Device().Flip(false);
}

TEST_P(DeviceContractTest, LongStripDrawsAreSplitIntoBatchesStartingAtEvenPrimitives)
{
    // A strip batch that started on an odd primitive would flip the winding of its triangles.
    using Batch = Vl::TestSupport::DrawBatch;
    const int max = Caps().MaxPrimitiveCount;
    PrepareTriangles(Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleStrip, 3 * max + 5);
    Device().Begin();
    const std::size_t before = GetParam()->GetBatches(Device()).size();
    Device().Draw(0, 3 * max + 5);
    const std::vector<Batch> all = GetParam()->GetBatches(Device());
    const std::vector<Batch> issued(all.begin() + std::ptrdiff_t(before), all.end());
    // 3 * max + 5 primitives cannot fit in three batches of at most max each, so there must be at
    // least four.
    ASSERT_GE(issued.size(), 4u);
    int next = 0;
    for (std::size_t i = 0; i < issued.size(); ++i) {
        EXPECT_EQ(issued[i].first, next) << "batch " << i;
        EXPECT_EQ(issued[i].first % 2, 0) << "batch " << i << " starts on an odd primitive";
        EXPECT_LE(issued[i].count, max) << "batch " << i;
        next = issued[i].first + issued[i].count;
    }
    EXPECT_EQ(next, 3 * max + 5);
    Device().End();
    Device().Flip(false);
}

// The 0.5 green channel becomes 0.5 x 255 = 127.5, which truncates to 127 = 0x7F. Read back as
// ARGB, the pixel is alpha FF, red FF, green 7F, blue 00 = 0xFFFF7F00.
TEST_P(DeviceContractTest, ClearWritesTheClearColourTruncatedToBytes)
{
    using Vl::Core::Math::Vector4;
    Set(IDevice::State::ClearColor, Vector4<float>(1.0f, 0.5f, 0.0f, 1.0f));
    // These are exact types: a float for the depth and an int for the stencil.
    Set(IDevice::State::ClearDepth, 1.0f);
    Set(IDevice::State::ClearStencil, 0);
    // Restoring the back buffer before any redirection keeps it current.
    Set(IDevice::State::RenderTarget, boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>());
    Device().Begin();
    Device().Clear(true, true, true);
    Device().End();
    Device().Flip(true);
    // (0, 0) and (63, 47) are opposite corners of the 64 x 48 back buffer, so the clear must cover
    // all of it.
    EXPECT_EQ(GetParam()->ReadPixel(Device(), 0, 0), 0xFFFF7F00u);
    EXPECT_EQ(GetParam()->ReadPixel(Device(), 63, 47), 0xFFFF7F00u);
}

TEST_P(DeviceContractTest, FlipPresentsTheBackBufferWhateverItsArgument)
{
    using Vl::Core::Math::Vector4;
    const struct {
        bool flag;
        Vector4<float> colour;
        std::uint32_t argb;
    } cases[] = {{true, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000u},
                 {false, {0.0f, 1.0f, 0.0f, 1.0f}, 0xFF00FF00u},
                 {true, {0.0f, 0.0f, 1.0f, 1.0f}, 0xFF0000FFu}};
    // The count taken first is the baseline. Each flip, whatever its flag, must add exactly one
    // present and show that pass's clear colour.
    const int before = GetParam()->GetPresentCount(Device());
    int presented = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag ? "Flip(true)" : "Flip(false)");
        Set(IDevice::State::ClearColor, c.colour);
        Device().Begin();
        Device().Clear(true, true, true);
        Device().End();
        Device().Flip(c.flag);
        EXPECT_EQ(GetParam()->GetPresentCount(Device()), before + ++presented);
        EXPECT_EQ(GetParam()->ReadPresentedPixel(Device(), 0, 0), c.argb);
        EXPECT_EQ(GetParam()->ReadPresentedPixel(Device(), 63, 47), c.argb);
    }
}

TEST_P(DeviceContractTest, ClipPlanesReplaceTheEarlierOnesAndAnEmptyListDisablesAll)
{
    using Vl::Core::Math::Plane;
    using Planes = std::vector<Plane<float>>;
    using Enabled = std::vector<std::array<float, 4>>;
    // Unit normals, so the coefficients read back as given.
    const Plane<float> right(1.0f, 0.0f, 0.0f, 0.5f);
    // Planes are listed in the order they are set, which becomes the device's plane order. In the
    // three-plane step, front is therefore the first enabled plane.
    const Plane<float> below(0.0f, -1.0f, 0.0f, -0.25f);
    const Plane<float> front(0.0f, 0.0f, 1.0f, 2.0f);
    const struct {
        const char* what;
        Planes planes;
        Enabled enabled;
    } steps[] = {
        {"two planes", {right, below}, {{1, 0, 0, 0.5f}, {0, -1, 0, -0.25f}}},
        {"three planes", {front, right, below}, {{0, 0, 1, 2}, {1, 0, 0, 0.5f}, {0, -1, 0, -0.25f}}},
        // Fewer planes than before: the ones past the list are no longer enabled.
        {"one plane", {below}, {{0, -1, 0, -0.25f}}},
        {"empty list", {}, {}},
    };
    // A new device enables no clip planes.
    EXPECT_EQ(GetParam()->GetEnabledClipPlanes(Device()), Enabled()) << "none at the start";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Set(IDevice::State::ClipPlanes, step.planes);
        EXPECT_EQ(GetParam()->GetEnabledClipPlanes(Device()), step.enabled);
    }
}

TEST_P(DeviceContractTest, RenderTargetTakesTheDrawingUntilRestored)
{
    using Vl::Core::Math::Vector4;
    using namespace Vl::Orrel::Rendering;
    // Creates a 16 x 16, 32-bit render target with its own 16-bit depth surface.
    SurfaceDesc desc;
    desc.type = SurfaceType::RenderTarget;
    desc.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                                 0xFF000000, 0x80000000);
    desc.width = 16;
    desc.height = 16;
    desc.depthBits = 16; // a render target draws with a depth surface of its own
    boost::intrusive_ptr<ITexture> target = Device().CreateTexture(desc, 1, false);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetDesc().width, 16);
    EXPECT_EQ(target->GetDesc().format, desc.format);
    EXPECT_EQ(target->GetCount(), 0);
    // The back buffer is cleared blue first. The red clear that follows goes to the render target,
    // so pixel (5, 5) of the back buffer must still read blue, 0xFF0000FF.
    Device().Begin();
    Set(IDevice::State::ClearColor, Vector4<float>(0.0f, 0.0f, 1.0f, 1.0f));
    Device().Clear(true, true, true);
    Set(IDevice::State::RenderTarget, target);
    Set(IDevice::State::ClearColor, Vector4<float>(1.0f, 0.0f, 0.0f, 1.0f));
    Device().Clear(true, true, true);
    Set(IDevice::State::RenderTarget, boost::intrusive_ptr<ITexture>());
    Device().End();
    EXPECT_EQ(GetParam()->ReadPixel(Device(), 5, 5), 0xFF0000FFu);
}

TEST_P(DeviceContractTest, ProgramParametersFollowTheirTypesAndLimits)
{
    using namespace Vl::Orrel::Rendering;
    using Vl::Core::Math::Matrix4x4;
    using Vl::Core::Math::Vector4;
    // The factory compiles the program, because the suite cannot know the device's shader
    // language.
    boost::intrusive_ptr<IProgram> program =
        GetParam()->CompileTestProgram(Device(), IProgram::Type::Vertex);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetType(), IProgram::Type::Vertex);
    EXPECT_GE(program->GetPassCount(), 1);
    const auto& parameters = program->GetParameters();
    ASSERT_EQ(parameters.count("Scale"), 1u);
    ASSERT_EQ(parameters.count("Tint"), 1u);
    ASSERT_EQ(parameters.count("Bones"), 1u);
    ASSERT_EQ(parameters.count("Diffuse"), 1u);
    EXPECT_EQ(parameters.at("Scale").type, ParameterType::Float);
    EXPECT_EQ(parameters.at("Tint").type, ParameterType::Float4);
    EXPECT_EQ(parameters.at("Bones").type, ParameterType::Float4x4);
    EXPECT_EQ(parameters.at("Diffuse").type, ParameterType::Texture);

    float scale = 2.0f;
    Vector4<float> tint(1, 0, 0, 1);
    std::vector<Matrix4x4<float>> bones(60);
    // The float and float4 parameters take a pointer to their value, and the texture parameter
    // takes an intrusive_ptr by value.
    boost::any value = &scale;
    EXPECT_NO_THROW(program->SetParameter("Scale", value));
    value = &tint;
    EXPECT_NO_THROW(program->SetParameter("Tint", value));
    // The any still holds a Vector4 pointer, which the float parameter must reject.
    EXPECT_THROW(program->SetParameter("Scale", value), boost::bad_any_cast);
    value = boost::intrusive_ptr<ITexture>();
    EXPECT_NO_THROW(program->SetParameter("Diffuse", value));
    // Unknown names change nothing and never throw, whatever the value holds.
    EXPECT_NO_THROW(program->SetParameter("NoSuchParameter", value));
    EXPECT_NO_THROW(program->SetTextureFilter("NoSuchParameter", IProgram::Filter::Bilinear, true));
    // Setting a filter on a parameter that is not a texture must not throw either.
    EXPECT_NO_THROW(program->SetTextureFilter("Scale", IProgram::Filter::Bilinear, true));

    ParameterDesc matrices = parameters.at("Bones");
    // bones holds 60 matrices, so its data covers both counts tried here provided
    // MaxParameterMatrices + 1 is at most 60.
    value = bones.data();
    matrices.count = MaxParameterMatrices;
    EXPECT_NO_THROW(program->SetParameter(matrices, value));
    matrices.count = MaxParameterMatrices + 1;
    // If no exception is thrown, ADD_FAILURE records it. An exception of any other type escapes
    // the catch and fails the test, and the message must match exactly.
    try {
        program->SetParameter(matrices, value);
        ADD_FAILURE() << "51 matrices were accepted";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to set that many matrices to CG Shader, compile limit");
    }
}

TEST_P(DeviceContractTest, UnknownBackEndAnswersNullWithOneMessageNamingIt)
{
    // The list already holds one message, to show that Compile appends its message rather than
    // replacing the list.
    std::vector<std::string> errors = {"earlier message"};
    EXPECT_FALSE(Device().Compile(std::string("void main() {}"), "GLSLVERTEX", errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "earlier message");
    // The single new message must name the back end that was asked for.
    EXPECT_NE(errors[1].find("GLSLVERTEX"), std::string::npos) << errors[1];
}

TEST_P(DeviceContractTest, OcclusionQueryAnswersAnUnsignedCount)
{
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query = Device().CreateQuery(1);
    ASSERT_TRUE(query);
    PrepareTriangles(Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList, 1);
    Device().Begin();
    Device().Clear(true, true, true);
    query->Start();
    Device().Draw(0, 1);
    query->End();
    Device().End();
    bool ready = false;
    // Polls IsReady at most 100 times rather than waiting for ever.
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        ready = query->IsReady();
    }
    ASSERT_TRUE(ready);
    // Only the result's type is checked: it must be an unsigned int. The count itself is not
    // checked.
    EXPECT_NO_THROW(boost::any_cast<unsigned int>(query->GetResult()));
}

TEST_P(DeviceContractTest, DeviceWithoutQueriesIsNeverReadyAndAnswers100000)
{
    boost::intrusive_ptr<IDevice> device = GetParam()->CreateWithoutQueries();
    // The factory answers null when the device cannot be made without queries, and the test is
    // then skipped rather than failed.
    if (!device) {
        GTEST_SKIP() << "this device cannot be made without occlusion queries";
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query = device->CreateQuery(1);
    ASSERT_TRUE(query);
    device->Begin();
    query->Start();
    query->End();
    device->End();
    // With queries unsupported, the query never becomes ready, yet GetResult still answers the
    // fixed count 100000.
    EXPECT_FALSE(query->IsReady());
    EXPECT_EQ(boost::any_cast<unsigned int>(query->GetResult()), 100000u);
}
