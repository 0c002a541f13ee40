#pragma once
// Walks scene objects: runs its functions on each object and descends into visible ones.

#include "Orrel/Dag/Export.h"
#include "Orrel/Dag/visitors/VisitFunction.h"

#include "Core/Reflection/IUnknown.h"

namespace Vl::Orrel::Dag {

class VL_DAG_API ISceneVisitor : public Vl::Core::Reflection::IUnknown {
public:
    virtual void Visit(boost::intrusive_ptr<ISceneGraphObject>& object) = 0;
    // Appends a function, run with the chain link on every object visited.
    virtual void AddFunction(boost::intrusive_ptr<IChainLink>& link,
                             Visitors::VisitFunction function) = 0;
    virtual void ResetFunctions() = 0;
    // The chain link whose transform stack the visitor pops after a transform group.
    virtual boost::intrusive_ptr<IChainLink>& GetChainLink() = 0;
    virtual void SetChainLink(boost::intrusive_ptr<IChainLink>& link) = 0;
};

} // namespace Vl::Orrel::Dag
