// Switch: the mask rules and the selection type as a property.

#include "Dag/Groups/GroupScene.h"

#include "Orrel/Dag/Groups/SelectType.h"
#include "Orrel/Dag/Groups/Switch.h"

using namespace GroupsTest;
using Vl::Orrel::Dag::Groups::SelectType;
using Vl::Orrel::Dag::Groups::Switch;

namespace {

// A switch with the given number of children, all TestDrawables named "c".
boost::intrusive_ptr<Switch> SwitchWith(int children)
{
    boost::intrusive_ptr<Switch> group(new Switch());
    for (int i = 0; i < children; ++i) {
        auto child = Node(new TestDrawable("c"));
        group->AddChild(child);
    }
    return group;
}

// mask is set through the "Mask" property, then SetMaskValue(flag, index) is called. expected is
// what GetMask returns after both.
struct MaskCase {
    int children;
    std::vector<bool> mask;
    bool flag;
    int index;
    std::vector<bool> expected;
};

void PrintTo(const MaskCase& c, std::ostream* out)
{
    *out << c.children << " children, mask of " << c.mask.size() << ", index " << c.index;
}

class SwitchMaskTest : public ::testing::TestWithParam<MaskCase> {};

} // namespace

TEST_P(SwitchMaskTest, SetMaskValueFitsTheMaskToTheChildrenThenSetsTheFlag)
{
    const MaskCase& c = GetParam();
    auto group = SwitchWith(c.children);
    group->SetMaskValue(true, 0); // never counts, whatever the mask holds
    // Sets the property through the type as the host does, which stores a mask of any length.
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(group.get()));
    group->GetType().SetProperty(self, "Mask", boost::any(c.mask));
    group->SetMaskValue(c.flag, c.index);
    EXPECT_EQ(group->GetMask(), c.expected);
}

// A valid index first resizes the mask to the child count, padding with false or trimming, then
// sets the flag. Index 0, -1 or 4 with 4 children leaves the mask untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchMaskTest,
    ::testing::Values(MaskCase{4, {}, true, 2, {false, false, true, false}},
                      MaskCase{4, {}, true, 0, {}},
                      MaskCase{4, {true}, true, -1, {true}},
                      MaskCase{4, {}, true, 4, {}},
                      MaskCase{2, {true, true, true, true}, false, 1, {true, false}},
                      MaskCase{3, {true}, true, 1, {true, true, false}}));

TEST(SwitchTest, SetMaskNeedsOneFlagPerChildWhileThePropertyTakesAnyLength)
{
    auto group = SwitchWith(2);
    const std::vector<bool> three{true, false, true};
    // Three flags for two children are refused, and the mask stays empty.
    group->SetMask(three);
    EXPECT_TRUE(group->GetMask().empty());
    group->SetMask({false, true});
    EXPECT_EQ(group->GetMask(), (std::vector<bool>{false, true}));

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(group.get()));
    group->GetType().SetProperty(self, "Mask", boost::any(three));
    EXPECT_EQ(group->GetMask(), three);
    // The property takes a SelectType. An int fails the any_cast and the selection stays None.
    EXPECT_THROW(group->GetType().SetProperty(self, "SelectType", boost::any(1)), boost::bad_any_cast);
    EXPECT_EQ(group->GetSelectType(), SelectType::None);
}

TEST(SwitchTest, HostSetsSelectTypeAndMaskFromText)
{
    HostScene scene;
    // The text "1" converts to SelectType::All. In the mask, spaces around items are allowed and
    // "1" reads as true.
    scene.Add("Vl::Orrel::Dag::Groups::Switch", "Lights",
              {{"SelectType", "1"}, {"Mask", "true; false;1"}, {"Parent", "Null"}});
    scene.Add("Vl::Orrel::Dag::Groups::Switch", "Plain");
    scene.ConfigureAll();
    auto lights = boost::dynamic_pointer_cast<Switch>(scene.Get<IGroup>("Lights"));
    auto plain = boost::dynamic_pointer_cast<Switch>(scene.Get<IGroup>("Plain"));
    ASSERT_TRUE(lights && plain);
    EXPECT_EQ(lights->GetSelectType(), SelectType::All);
    EXPECT_EQ(lights->GetMask(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(plain->GetSelectType(), SelectType::None);

    // Texts that are not values do not convert: the host reports them.
    const auto& selectType = Vl::Core::Reflection::GetTypeOf<SelectType>();
    const auto& maskType = Vl::Core::Reflection::GetTypeOf<std::vector<bool>>();
    // A name is not accepted for SelectType. An empty item between two separators makes the whole
    // mask fail to convert.
    EXPECT_TRUE(Vl::Core::Reflection::Convert(boost::any(std::string("all")), selectType).empty());
    EXPECT_TRUE(Vl::Core::Reflection::Convert(boost::any(std::string("true;;false")), maskType).empty());
    // Converting the other way joins the flags with ";" and adds no spaces.
    EXPECT_EQ(boost::any_cast<std::string>(Vl::Core::Reflection::Convert(
                  boost::any(std::vector<bool>{true, false}), Vl::Core::Reflection::GetTypeOf<std::string>())),
              "true;false");
}
