#pragma once
// An inner node of the scene graph: an ordered list of child nodes.

#include "Orrel/Dag/INode.h"

namespace Vl::Orrel::Dag {

class VL_DAG_API IGroup : public virtual INode {
public:
    // Appends the child.
    virtual void AddChild(boost::intrusive_ptr<INode>& child) = 0;
    // The caller keeps the index within 0 .. GetChildCount() - 1.
    virtual boost::intrusive_ptr<INode>& GetChild(int index) = 0;
    virtual int GetChildCount() = 0;
    virtual void RemoveChild(int index) = 0;
    virtual void SetChild(boost::intrusive_ptr<INode>& child, int index) = 0;
    virtual void RemoveAllChildren() = 0;
    // A disabled group is culled away with its whole subtree.
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace Vl::Orrel::Dag
