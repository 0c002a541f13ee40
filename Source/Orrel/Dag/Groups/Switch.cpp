/*
 * Registers the switch's "SelectType" and "Mask" properties and lets the visitor into the children
 * only for SelectType::All. The mask setters accept a change only against the current child count.
 */
#include "Orrel/Dag/Groups/Switch.h"

namespace Vl::Orrel::Dag::Groups {

class Switch::SwitchType : public Vl::Core::Reflection::ClassType<Switch, Group> {
public:
    SwitchType()
    {
        AddProperty("SelectType", &Switch::mSelect);
        AddProperty("Mask", &Switch::mMask);
    }
};

Switch::SwitchType Switch::sSwitchType;

const Vl::Core::Reflection::IType& Switch::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sSwitchType;
}

Switch::Switch() = default;

Switch::~Switch() = default;

int Switch::Accept(boost::intrusive_ptr<ISceneVisitor>& visitor)
{
    // Every other value returns 0 without visiting, including values read from text outside the
    // enum.
    if (mSelect != SelectType::All) {
        return 0;
    }
    return Group::Accept(visitor);
}

SelectType Switch::GetSelectType()
{
    return mSelect;
}

void Switch::SetSelectType(SelectType select)
{
    mSelect = select;
}

const std::vector<bool>& Switch::GetMask()
{
    return mMask;
}

void Switch::SetMaskValue(bool flag, int index)
{
    const int count = GetChildCount();
    // Index 0 is rejected, the same bound as Group::RemoveChild.
    if (index <= 0 || index >= count) {
        return;
    }
    // Pads with false or truncates to the child count. With 3 children and an empty mask, index 2
    // gives {false, false, flag}.
    mMask.resize(std::size_t(count), false);
    mMask[std::size_t(index)] = flag;
}

void Switch::SetMask(const std::vector<bool>& mask)
{
    if (mask.size() != std::size_t(GetChildCount())) {
        return;
    }
    mMask = mask;
}

} // namespace Vl::Orrel::Dag::Groups
