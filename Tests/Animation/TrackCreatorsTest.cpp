/*
 * Checks the variable factory's creators for the nine track classes. There are fifteen creators in
 * all, and the track classes sit right after the string variable and before the bone variable, in
 * the same order that ForEachTrackClass walks them. Creating each track class by its type name
 * must give an object of exactly that class with no keys.
 */
#include "Orrel/Shader/VariableFactory.h"

#include "Animation/TrackFixture.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Shader/Variable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Animation::ITrack;
using Vl::Orrel::Animation::Testing::ForEachTrackClass;
using Vl::Orrel::Shader::GetVariableFactory;
using Vl::Orrel::Shader::Variable;

TEST(TrackCreatorsTest, NineTrackClassesSitBetweenTheStringAndTheBoneVariables)
{
    std::vector<std::string> names;
    for (const auto& creator : GetVariableFactory().GetCreators()) {
        names.push_back(creator->GetName());
    }
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[4], GetTypeName<Variable<std::string>>());
    // Track classes fill entries 5 through 13, and the message adds one to report a one-based
    // position, so entry 5 shows as "entry 6".
    size_t entry = 5;
    ForEachTrackClass([&](auto tag) {
        using C = typename decltype(tag)::Type;
        EXPECT_EQ(names[entry], GetTypeName<C>()) << "entry " << entry + 1;
        ++entry;
    });
    EXPECT_EQ(names[14], GetTypeName<Variable<Vl::Orrel::Animation::Bone>>());
}

TEST(TrackCreatorsTest, CreatesAnEmptyTrackOfEachClassByItsName)
{
    ForEachTrackClass([](auto tag) {
        using C = typename decltype(tag)::Type;
        boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> variable(
            GetVariableFactory().Create(GetTypeName<C>()));
        ASSERT_NE(variable, nullptr) << GetTypeName<C>();
        // The dynamic_cast proves the factory built that exact class, not just some IVariable.
        C* track = dynamic_cast<C*>(variable.get());
        ASSERT_NE(track, nullptr) << GetTypeName<C>();
        EXPECT_FALSE(track->HasTranslationKeys());
        EXPECT_FALSE(track->HasRotationKeys());
    });
}

} // namespace
