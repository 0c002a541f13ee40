#pragma once
// The render walk as the universe runs it, for tests on hand-built graphs: a scene visitor with
// the chain link's DoEnter and DoRender, a sorter and a test camera.

#include "Dag/SceneNodes.h"

#include "Orrel/Dag/visitors/ChainLink.h"
#include "Orrel/Dag/visitors/SceneVisitor.h"

namespace DagTest {

struct RenderWalk {
    explicit RenderWalk(Sorter* walkSorter = new Sorter(&IsTestLight)) : sorter(walkSorter)
    {
        visitor->SetChainLink(link);
        link->SetSorter(sorter);
        link->SetCamera(camera);
    }

    // Adds DoEnter, then DoRender, as the visitor's functions.
    void AddRenderFunctions()
    {
        visitor->AddFunction(link, [](boost::intrusive_ptr<IChainLink> l,
                                      boost::intrusive_ptr<ISceneGraphObject> o) { return l->DoEnter(o); });
        visitor->AddFunction(link, [](boost::intrusive_ptr<IChainLink> l,
                                      boost::intrusive_ptr<ISceneGraphObject> o) { return l->DoRender(o); });
    }

    // Walks one root as the universe does: reset, then visit.
    void Walk(const boost::intrusive_ptr<INode>& root)
    {
        link->Reset();
        boost::intrusive_ptr<ISceneGraphObject> object = root;
        visitor->Visit(object);
    }

    boost::intrusive_ptr<IChainLink> link{new Vl::Orrel::Dag::Visitors::ChainLink()};
    boost::intrusive_ptr<ISceneVisitor> visitor{new Vl::Orrel::Dag::Visitors::SceneVisitor()};
    boost::intrusive_ptr<Sorter> sorter;
    boost::intrusive_ptr<TestCamera> testCamera{new TestCamera()};
    boost::intrusive_ptr<ICamera> camera{testCamera};
};

} // namespace DagTest
