#pragma once
// A group whose children the scene visitor enters only when its selection type says so.

#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/SelectType.h"

#include <vector>

namespace Vl::Orrel::Dag::Groups {

// Configuration keys, besides "Parent": "SelectType" (SelectType, default None: visit no child;
// All: visit every child) and "Mask" (std::vector<bool>, default empty; the property stores any
// length). Bounds and culling ignore both: the children of a switch that visits none still give
// it their boxes and are still culled. The mask is kept and handed out but not consulted by the
// walk, and it is not adjusted when children come or go.
class VL_DAG_API Switch : public Group {
public:
    VL_TYPE_DECLARATION(Switch)

    Switch();
    ~Switch() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // With SelectType::All the group's Accept; otherwise nothing is visited (answers 0).
    int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) override;

    virtual SelectType GetSelectType();
    virtual void SetSelectType(SelectType select);
    virtual const std::vector<bool>& GetMask();
    // Index 0 or less, or not below the child count: ignored. Otherwise the mask is first
    // brought to the child count (padded with false or cut), then the flag is set.
    virtual void SetMaskValue(bool flag, int index);
    // Ignored unless the mask has exactly one flag per child.
    virtual void SetMask(const std::vector<bool>& mask);

private:
    SelectType mSelect = SelectType::None;
    std::vector<bool> mMask;
};

} // namespace Vl::Orrel::Dag::Groups
