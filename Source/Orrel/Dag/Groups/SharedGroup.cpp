#include "Orrel/Dag/Groups/SharedGroup.h"

namespace Vl::Orrel::Dag::Groups {

class SharedGroup::SharedGroupType : public Vl::Core::Reflection::ClassType<SharedGroup, Group> {
public:
    SharedGroupType() { AddInterface<IGroup>(); }
};

SharedGroup::SharedGroupType SharedGroup::sSharedGroupType;

namespace {

boost::intrusive_ptr<IGroup>& NoParent()
{
    static boost::intrusive_ptr<IGroup> none;
    return none;
}

} // namespace

const Vl::Core::Reflection::IType& SharedGroup::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sSharedGroupType;
}

SharedGroup::SharedGroup() = default;

SharedGroup::~SharedGroup() = default;

bool SharedGroup::IsVisible()
{
    return true;
}

void SharedGroup::SetVisible(bool /*visible*/)
{
}

void SharedGroup::Cull(const Vl::Core::Math::Frustum<float>& /*frustum*/,
                       const Vl::Core::Math::Matrix4x4<float>& /*world*/)
{
}

void SharedGroup::SetParent(boost::intrusive_ptr<IGroup>& /*parent*/)
{
}

boost::intrusive_ptr<IGroup>& SharedGroup::GetParent()
{
    // The caller gets a writable reference; whatever an earlier caller stored is dropped so that
    // every shared group keeps answering "no parent".
    boost::intrusive_ptr<IGroup>& none = NoParent();
    none = nullptr;
    return none;
}

} // namespace Vl::Orrel::Dag::Groups
