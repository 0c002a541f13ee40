#pragma once
// The walker of the scene graph: runs its functions on each object, descends into visible
// objects and pops the transform stack when it leaves a transform group.

#include "Orrel/Dag/ISceneVisitor.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Vl::Orrel::Dag::Visitors {

class VL_DAG_API SceneVisitor : public ISceneVisitor {
public:
    SceneVisitor();
    SceneVisitor(const SceneVisitor& other);
    SceneVisitor& operator=(const SceneVisitor& other);
    ~SceneVisitor() override;

    // In order: every function with its chain link and the object; the object's Accept (which
    // visits a group's children) when it is visible; a pop of the own chain link's transform
    // stack when it is a transform group. An empty function throws boost::bad_function_call.
    // An object more than MaximumVisitDepth visits below the first is not visited at all (one
    // warning per visitor): a graph put together past the nesting rules cannot exhaust the stack.
    void Visit(boost::intrusive_ptr<ISceneGraphObject>& object) override;
    void AddFunction(boost::intrusive_ptr<IChainLink>& link, VisitFunction function) override;
    void ResetFunctions() override;
    boost::intrusive_ptr<IChainLink>& GetChainLink() override;
    void SetChainLink(boost::intrusive_ptr<IChainLink>& link) override;

    // Nested visits of one walk: a group and a link for each of the at most 1000 nested groups a
    // scene may have, and the leaf below.
    static constexpr std::size_t MaximumVisitDepth = 2 * 1000 + 2;

private:
    std::vector<std::pair<boost::intrusive_ptr<IChainLink>, VisitFunction>> mFunctions;
    boost::intrusive_ptr<IChainLink> mChainLink;
    std::size_t mDepth = 0;
    bool mToldTooDeep = false;
};

} // namespace Vl::Orrel::Dag::Visitors
