/*
 * Checks the render-state table functions (IsValidState, GetStateName, GetStateValueType,
 * GetStateDefault) against rows written by hand, and pins the numbers of the enumerations. The
 * rows are kept apart from the device's own table, so moving a state, renaming it or changing its
 * value type fails here. Defaults are checked by any_cast to the declared type. Numbers outside
 * 0..StateCount-1 must produce empty answers rather than fail.
 */
#include "Orrel/Rendering/RenderStates.h"

#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

using namespace Vl::Orrel::Rendering;
using State = IDevice::State;
using Vl::Core::Math::Plane;
using Vl::Core::Math::Vector4;

namespace {

// One expected state: its number, enumerator, name and the exact type its boost::any value must
// hold.
struct StateRow {
    int number;
    State state;
    const char* name;
    std::type_index type;
};

// The state numbers and value types as the contract fixes them, written out independently of
// the table the device code is built from.
const StateRow StateRows[] = {
    {0, State::ClearColor, "ClearColor", typeid(Vector4<float>)},
    {1, State::ClearStencil, "ClearStencil", typeid(int)},
    {2, State::ClearDepth, "ClearDepth", typeid(float)},
    {3, State::ColorWrite, "ColorWrite", typeid(bool)},
    {4, State::DepthWrite, "DepthWrite", typeid(bool)},
    {5, State::StencilMask, "StencilMask", typeid(unsigned int)},
    {6, State::StencilWriteMask, "StencilWriteMask", typeid(unsigned int)},
    {7, State::RenderTarget, "RenderTarget", typeid(boost::intrusive_ptr<ITexture>)},
    {8, State::CullMode, "CullMode", typeid(IDevice::CullMode)},
    {9, State::Wireframe, "Wireframe", typeid(bool)},
    {10, State::DepthMode, "DepthMode", typeid(IDevice::DepthMode)},
    {11, State::DepthFunc, "DepthFunc", typeid(IDevice::CompareFunc)},
    {12, State::StencilEnable, "StencilEnable", typeid(bool)},
    {13, State::StencilCompare, "StencilCompare", typeid(IDevice::CompareFunc)},
    {14, State::StencilFail, "StencilFail", typeid(IDevice::StencilFunc)},
    {15, State::StencilDepthFail, "StencilDepthFail", typeid(IDevice::StencilFunc)},
    {16, State::StencilPass, "StencilPass", typeid(IDevice::StencilFunc)},
    {17, State::StencilRef, "StencilRef", typeid(int)},
    {18, State::AlphaBlend, "AlphaBlend", typeid(bool)},
    {19, State::SrcBlend, "SrcBlend", typeid(IDevice::BlendMode)},
    {20, State::DestBlend, "DestBlend", typeid(IDevice::BlendMode)},
    {21, State::BlendOp, "BlendOp", typeid(IDevice::BlendOp)},
    {22, State::AlphaTest, "AlphaTest", typeid(bool)},
    {23, State::AlphaFunc, "AlphaFunc", typeid(IDevice::CompareFunc)},
    {24, State::AlphaRef, "AlphaRef", typeid(unsigned char)},
    {25, State::ClipPlanes, "ClipPlanes", typeid(std::vector<Plane<float>>)},
};

} // namespace

TEST(RenderStatesTest, NumbersNamesAndValueTypesMatchTheContract)
{
    // Checked before the loop, so a state added to the contract without a row here fails at once.
    ASSERT_EQ(IDevice::StateCount, int(std::size(StateRows)));
    for (const StateRow& row : StateRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(int(row.state), row.number);
        EXPECT_STREQ(GetStateName(row.state), row.name);
        EXPECT_EQ(std::type_index(GetStateValueType(row.state)), row.type);
        // The default's stored type must equal the declared value type; otherwise any_cast of a
        // default would throw.
        EXPECT_EQ(std::type_index(GetStateDefault(row.state).type()), row.type);
    }
}

TEST(RenderStatesTest, StatesOutsideTheTableHaveNoEntry)
{
    // -1 is below the table and 1000 is far past it; StateCount is the first number past its end.
    for (int number : {-1, IDevice::StateCount, 1000}) {
        EXPECT_FALSE(IsValidState(State(number)));
        EXPECT_STREQ(GetStateName(State(number)), "");
        // A missing entry reports typeid(void) as its type, an empty name and an empty any, rather
        // than throwing.
        EXPECT_EQ(std::type_index(GetStateValueType(State(number))), std::type_index(typeid(void)));
        EXPECT_TRUE(GetStateDefault(State(number)).empty());
    }
}

TEST(RenderStatesTest, DefaultsAreTheDirect3D9Defaults)
{
    // boost::any_cast throws if a default holds any type other than the one named, so each check
    // also checks the type.
    const auto as = [](State state) { return GetStateDefault(state); };
    EXPECT_TRUE(boost::any_cast<bool>(as(State::ColorWrite)));
    EXPECT_TRUE(boost::any_cast<bool>(as(State::DepthWrite)));
    EXPECT_EQ(boost::any_cast<unsigned int>(as(State::StencilMask)), 0xFFFFFFFFu);
    EXPECT_EQ(boost::any_cast<unsigned int>(as(State::StencilWriteMask)), 0xFFFFFFFFu);
    EXPECT_FALSE(boost::any_cast<boost::intrusive_ptr<ITexture>>(as(State::RenderTarget)));
    EXPECT_EQ(boost::any_cast<IDevice::CullMode>(as(State::CullMode)), IDevice::CullMode::CounterClockwise);
    EXPECT_FALSE(boost::any_cast<bool>(as(State::Wireframe)));
    EXPECT_EQ(boost::any_cast<IDevice::DepthMode>(as(State::DepthMode)), IDevice::DepthMode::ZBuffer);
    EXPECT_EQ(boost::any_cast<IDevice::CompareFunc>(as(State::DepthFunc)), IDevice::CompareFunc::LessEqual);
    EXPECT_FALSE(boost::any_cast<bool>(as(State::StencilEnable)));
    EXPECT_EQ(boost::any_cast<IDevice::CompareFunc>(as(State::StencilCompare)), IDevice::CompareFunc::Always);
    // All three stencil operations default to Keep.
    for (State op : {State::StencilFail, State::StencilDepthFail, State::StencilPass}) {
        EXPECT_EQ(boost::any_cast<IDevice::StencilFunc>(as(op)), IDevice::StencilFunc::Keep);
    }
    EXPECT_EQ(boost::any_cast<int>(as(State::StencilRef)), 0);
    EXPECT_FALSE(boost::any_cast<bool>(as(State::AlphaBlend)));
    EXPECT_EQ(boost::any_cast<IDevice::BlendMode>(as(State::SrcBlend)), IDevice::BlendMode::One);
    EXPECT_EQ(boost::any_cast<IDevice::BlendMode>(as(State::DestBlend)), IDevice::BlendMode::Zero);
    EXPECT_EQ(boost::any_cast<IDevice::BlendOp>(as(State::BlendOp)), IDevice::BlendOp::Add);
    EXPECT_FALSE(boost::any_cast<bool>(as(State::AlphaTest)));
    EXPECT_EQ(boost::any_cast<IDevice::CompareFunc>(as(State::AlphaFunc)), IDevice::CompareFunc::Always);
    EXPECT_EQ(boost::any_cast<unsigned char>(as(State::AlphaRef)), 0);
    EXPECT_TRUE(boost::any_cast<std::vector<Plane<float>>>(as(State::ClipPlanes)).empty());
}

// Compares each enumerator's integer value with its fixed number, so a reordered enumeration fails
// here. Only sampled values are listed: CompareFunc, for example, starts at 1, with gaps between
// the listed values.
TEST(RenderStatesTest, EnumerationNumbersMatchTheContract)
{
    struct Row {
        int actual;
        int expected;
        const char* name;
    };
    const Row rows[] = {
        {int(IDevice::CullMode::Clockwise), 0, "CullMode::Clockwise"},
        {int(IDevice::CullMode::CounterClockwise), 1, "CullMode::CounterClockwise"},
        {int(IDevice::CullMode::None), 2, "CullMode::None"},
        {int(IDevice::DepthMode::WBuffer), 0, "DepthMode::WBuffer"},
        {int(IDevice::DepthMode::ZBuffer), 1, "DepthMode::ZBuffer"},
        {int(IDevice::DepthMode::Off), 2, "DepthMode::Off"},
        {int(IDevice::CompareFunc::Never), 1, "CompareFunc::Never"},
        {int(IDevice::CompareFunc::LessEqual), 4, "CompareFunc::LessEqual"},
        {int(IDevice::CompareFunc::NotEqual), 6, "CompareFunc::NotEqual"},
        {int(IDevice::CompareFunc::Always), 8, "CompareFunc::Always"},
        {int(IDevice::StencilFunc::Keep), 1, "StencilFunc::Keep"},
        {int(IDevice::StencilFunc::IncrementSaturate), 4, "StencilFunc::IncrementSaturate"},
        {int(IDevice::StencilFunc::Invert), 6, "StencilFunc::Invert"},
        {int(IDevice::StencilFunc::Decrement), 8, "StencilFunc::Decrement"},
        {int(IDevice::BlendMode::Zero), 1, "BlendMode::Zero"},
        {int(IDevice::BlendMode::InvSrcAlpha), 6, "BlendMode::InvSrcAlpha"},
        {int(IDevice::BlendMode::SrcAlphaSat), 11, "BlendMode::SrcAlphaSat"},
        {int(IDevice::BlendMode::InvBlendFactor), 15, "BlendMode::InvBlendFactor"},
        {int(IDevice::BlendOp::Add), 1, "BlendOp::Add"},
        {int(IDevice::BlendOp::RevSubtract), 3, "BlendOp::RevSubtract"},
        {int(IDevice::BlendOp::Max), 5, "BlendOp::Max"},
        {int(IResource::LockMode::Normal), 1, "LockMode::Normal"},
        {int(IResource::LockMode::Discard), 2, "LockMode::Discard"},
        {int(IPrimitiveBuffer::Type::PointList), 1, "Type::PointList"},
        {int(IPrimitiveBuffer::Type::TriangleStrip), 4, "Type::TriangleStrip"},
        {int(IProgram::Type::Vertex), 1, "IProgram::Type::Vertex"},
        {int(IProgram::Type::Fragment), 2, "IProgram::Type::Fragment"},
        {int(IProgram::Filter::None), 1, "Filter::None"},
        {int(IProgram::Filter::Anisotropic), 4, "Filter::Anisotropic"},
        {ParameterType::Float, 0, "ParameterType::Float"},
        {ParameterType::Float4x4, 2, "ParameterType::Float4x4"},
        {ParameterType::Texture, 3, "ParameterType::Texture"},
        {SurfaceType::BackBuffer, 0, "SurfaceType::BackBuffer"},
        {SurfaceType::RenderTarget, 5, "SurfaceType::RenderTarget"},
        {SurfaceType::RenderTargetWithDepth, 7, "SurfaceType::RenderTargetWithDepth"},
        {SurfaceType::SignedTexture, 8, "SurfaceType::SignedTexture"},
    };
    // The row name tells which enumerator failed.
    for (const Row& row : rows) {
        EXPECT_EQ(row.actual, row.expected) << row.name;
    }
}
