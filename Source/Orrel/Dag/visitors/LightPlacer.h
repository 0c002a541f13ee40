#pragma once
// Finds the lights of a subtree that the render walk does not enter (culled, or out of view) and
// enters each in the sorter at its place, so that a lamp lights the scene wherever its fixture is.

#include "Orrel/Dag/ISceneVisitor.h"

namespace Vl::Orrel::Dag::Visitors {

class ChainLink;

class VL_DAG_API LightPlacer : public ISceneVisitor {
public:
    // Works with the transform stack, camera and sorter of the chain link, which outlives it.
    explicit LightPlacer(ChainLink& link);
    LightPlacer(const LightPlacer&) = delete;
    LightPlacer& operator=(const LightPlacer&) = delete;
    ~LightPlacer() override;

    // Enters the lights below `object` (not the object itself) with the transforms of the groups
    // between, starting from the chain link's current transform. Every enabled group is entered,
    // whatever the last culling left in its visible flag; a disabled group hides its lights, and
    // a switch and a link lead on as they do in the render walk.
    void PlaceBelow(boost::intrusive_ptr<ISceneGraphObject>& object);

    // --- ISceneVisitor: Visit places a light, or enters an enabled group, a switch or a link.
    void Visit(boost::intrusive_ptr<ISceneGraphObject>& object) override;
    // The placer runs no functions: these do nothing.
    void AddFunction(boost::intrusive_ptr<IChainLink>& link, VisitFunction function) override;
    void ResetFunctions() override;
    // The chain link is the one given to the constructor.
    boost::intrusive_ptr<IChainLink>& GetChainLink() override;
    void SetChainLink(boost::intrusive_ptr<IChainLink>& link) override;

private:
    ChainLink& mLink;
    boost::intrusive_ptr<IChainLink> mNoLink;
};

} // namespace Vl::Orrel::Dag::Visitors
