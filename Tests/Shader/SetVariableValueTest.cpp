/*
 * Checks how SetVariableValue writes one value into a VariableSet, going only by what the set and
 * its variables hold afterwards. When no variable has the description's name, one is appended
 * after the existing ones with Size 1. When one exists, element 0 of the first such variable is
 * overwritten, or set as its only element if it had none, and its description is kept. A variable
 * of another element type makes the call throw boost::bad_any_cast and stays as it was.
 */
#include "Orrel/Shader/SetVariableValue.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "ShaderDataFixture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using namespace Vl::Orrel::Shader;
using namespace Vl::Orrel::Shader::Testing;

// All three names are missing, so the set grows from one variable to four, appended in call order
// at indices 1 to 3.
TEST(SetVariableValueTest, AddsASizeOneVariableAtTheEndWhenMissing)
{
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable<float>("First", {0.0f}));

    Matrix4x4<float> world;
    world.SetTranslation(1, 2, 3);
    VariableDesc desc = WorldMatrixDesc();
    desc.Size = 0; // the added variable gets Size 1 whatever the caller's copy says
    SetVariableValue(desc, world, set);
    SetVariableValue(SystemTimeDesc(), 2.5f, set);
    SetVariableValue(LightColorDesc(0), Vector4<float>(1, 0.5f, 0, 1), set);

    // "First" keeps index 0, so the matrix, the time and the colour sit at 1, 2 and 3.
    ASSERT_EQ(set->GetVariableCount(), 4u);
    const auto matrix = set->GetVariable(1u);
    EXPECT_EQ(matrix->GetDescription().Name, "WorldMatrix");
    EXPECT_EQ(matrix->GetDescription().Size, 1);
    EXPECT_TRUE(matrix->GetDescription().External);
    EXPECT_EQ(boost::any_cast<Matrix4x4<float>>(matrix->GetValue(0)), world);
    EXPECT_EQ(boost::any_cast<float>(set->GetVariable("SystemTime")->GetValue(0)), 2.5f);
    EXPECT_EQ(set->GetVariable(3u)->GetDescription().Name, "LightColor0");
}

// Two variables share "SystemTime": only the first is touched, and no third variable is added.
TEST(SetVariableValueTest, OverwritesElementZeroOfTheFirstVariableOfThatName)
{
    auto set = boost::make_shared<VariableSet>();
    auto first = MakeVariable<float>("SystemTime", {1.0f, 7.0f});
    auto second = MakeVariable<float>("SystemTime", {3.0f});
    set->Add(first);
    set->Add(second);

    SetVariableValue(SystemTimeDesc(), 9.0f, set);
    EXPECT_EQ(set->GetVariableCount(), 2u);
    EXPECT_EQ(first->GetElements()[0], 9.0f);
    // Only element 0 is written; element 1 keeps the 7 it was built with.
    EXPECT_EQ(first->GetElements()[1], 7.0f);
    EXPECT_EQ(first->GetDescription().Size, 2); // keeps its description
    // MakeDesc leaves External false, and the call does not take External from SystemTimeDesc,
    // which the standard table marks external.
    EXPECT_FALSE(first->GetDescription().External);
    EXPECT_EQ(second->GetElements()[0], 3.0f);
}

// A variable of Size 0 is grown in place to one element rather than replaced by a new one.
TEST(SetVariableValueTest, GivesAnEmptyVariableOneElement)
{
    auto set = boost::make_shared<VariableSet>();
    boost::intrusive_ptr<Variable<Vector4<float>>> empty(new Variable<Vector4<float>>());
    VariableDesc desc = CameraPositionDesc();
    desc.Size = 0;
    empty->SetDescription(desc);
    set->Add(empty);

    SetVariableValue(CameraPositionDesc(), Vector4<float>(1, 2, 3, 1), set);
    ASSERT_EQ(empty->GetDescription().Size, 1);
    EXPECT_EQ(empty->GetElements()[0], Vector4<float>(1, 2, 3, 1));
    EXPECT_EQ(set->GetVariableCount(), 1u);
}

// A name match of the wrong element type throws instead of being replaced or skipped.
TEST(SetVariableValueTest, ExistingVariableOfAnotherTypeThrowsBadAnyCast)
{
    auto set = boost::make_shared<VariableSet>();
    auto time = MakeVariable<Vector4<float>>("SystemTime", {Vector4<float>(4, 4, 4, 4)});
    set->Add(time);
    EXPECT_THROW(SetVariableValue(SystemTimeDesc(), 1.0f, set), boost::bad_any_cast);
    // The throw leaves the stored element as it was.
    EXPECT_EQ(time->GetElements()[0], Vector4<float>(4, 4, 4, 4));

    // GetVariable("WorldMatrix") finds this Size 0 unsigned int variable, since "SystemTime" is
    // the only other one.
    boost::intrusive_ptr<Variable<unsigned int>> empty(new Variable<unsigned int>());
    empty->SetDescription(MakeDesc<unsigned int>("WorldMatrix", 0));
    set->Add(empty);
    EXPECT_THROW(SetVariableValue(WorldMatrixDesc(), Matrix4x4<float>(), set), boost::bad_any_cast);
    // The failed call leaves Size at 0, so an empty variable is not grown when the types differ.
    EXPECT_EQ(empty->GetDescription().Size, 0);
}

} // namespace
