/*
 * Checks the shader variable factory's registry and its create-by-name lookup. The creator list
 * must come back with fifteen entries in a fixed order: five basic variable classes, then nine
 * animation track classes, then the bone variable. Asking for the list again must add nothing.
 * Creating by a class name gives an empty variable of that class, or null for any name that
 * matches no creator exactly.
 */
#include "Orrel/Shader/VariableFactory.h"

#include "Orrel/Shader/Variable.h"

#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Animation::Bone;
using Vl::Orrel::Shader::GetVariableFactory;
using Vl::Orrel::Shader::IVariable;
using Vl::Orrel::Shader::Variable;

// Each call asks the factory again, so comparing two results shows whether a later query
// registered anything a second time.
std::vector<std::string> CreatorNames()
{
    std::vector<std::string> names;
    for (const auto& creator : GetVariableFactory().GetCreators()) {
        names.push_back(creator->GetName());
    }
    return names;
}

TEST(VariableFactoryTest, RegistersItsCreatorsOnceInOrder)
{
    const std::vector<std::string> names = CreatorNames();
    // This assert stops the test if there are fewer than six names, so the five-name slice below
    // never reads past the end.
    ASSERT_GE(names.size(), 6u);
    const std::vector<std::string> first = {
        GetTypeName<Variable<Vector3<float>>>(), GetTypeName<Variable<Vector4<float>>>(),
        GetTypeName<Variable<Vector2<float>>>(), GetTypeName<Variable<unsigned int>>(),
        GetTypeName<Variable<std::string>>()};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), first);
    // Entries 6 to 14 are the nine track classes (the track code's own order); the bone
    // variable comes last.
    EXPECT_EQ(names.size(), 15u);
    EXPECT_EQ(names.back(), GetTypeName<Variable<Bone>>());
    // Indexes 5 to 13 are the nine track classes. Each name only has to contain the track
    // namespace, so their order among themselves is not fixed here.
    for (size_t i = 5; i < 14; ++i) {
        EXPECT_NE(names[i].find("Vl::Orrel::Animation::Track"), std::string::npos) << names[i];
    }

    EXPECT_EQ(CreatorNames(), names); // later calls register nothing more
}

TEST(VariableFactoryTest, CreatesEmptyVariablesByClassName)
{
    boost::intrusive_ptr<IVariable> created(
        GetVariableFactory().Create(GetTypeName<Variable<Vector3<float>>>()));
    ASSERT_TRUE(created);
    EXPECT_NE(dynamic_cast<Variable<Vector3<float>>*>(created.get()), nullptr);
    // A variable from the factory starts with size 0 and no element buffer.
    EXPECT_EQ(created->GetDescription().Size, 0);
    EXPECT_EQ(created->GetData(), nullptr);

    boost::intrusive_ptr<IVariable> bones(GetVariableFactory().Create(GetTypeName<Variable<Bone>>()));
    EXPECT_NE(dynamic_cast<Variable<Bone>*>(bones.get()), nullptr);

    // The empty name, a variable class with no creator, a bare element type and a spelling with a
    // space before the closing bracket all give null, so lookup needs the registered name exactly.
    for (const std::string& unknown :
         {std::string(), GetTypeName<Variable<float>>(), GetTypeName<Vector3<float>>(),
          std::string("Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector3<float> >")}) {
        EXPECT_EQ(GetVariableFactory().Create(unknown), nullptr) << unknown;
    }
}

} // namespace
