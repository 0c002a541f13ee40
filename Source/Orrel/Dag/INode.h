#pragma once
// A node of the scene graph's tree: a group or a leaf, with its parent group.

#include "Orrel/Dag/ISceneGraphObject.h"

namespace Vl::Orrel::Dag {

class IGroup;

class VL_DAG_API INode : public virtual ISceneGraphObject {
public:
    // Records the parent group (a shared group records none).
    virtual void SetParent(boost::intrusive_ptr<IGroup>& parent) = 0;
    virtual boost::intrusive_ptr<IGroup>& GetParent() = 0;
};

} // namespace Vl::Orrel::Dag
