#pragma once
// A group that one subtree can hang under several groups by: always visible, never culled, and
// with no parent of its own.

#include "Orrel/Dag/Groups/Group.h"

namespace Vl::Orrel::Dag::Groups {

// Configured like a group ("Parent"): it is appended to its parent group's children, or becomes
// a root of its universe, but records no parent.
class VL_DAG_API SharedGroup : public Group {
public:
    VL_TYPE_DECLARATION(SharedGroup)

    SharedGroup();
    ~SharedGroup() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Always true; SetVisible does nothing.
    bool IsVisible() override;
    void SetVisible(bool visible) override;
    // Does nothing: no enabled test, no box test and no culling of the children.
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Does nothing.
    void SetParent(boost::intrusive_ptr<IGroup>& parent) override;
    // A process-wide empty pointer, emptied again on every call.
    boost::intrusive_ptr<IGroup>& GetParent() override;
};

} // namespace Vl::Orrel::Dag::Groups
