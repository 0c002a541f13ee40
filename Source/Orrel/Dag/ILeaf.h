#pragma once
// Marks the leaves of the scene graph for interface queries.

#include "Orrel/Dag/INode.h"

namespace Vl::Orrel::Dag {

class VL_DAG_API ILeaf : public virtual INode {
};

} // namespace Vl::Orrel::Dag
