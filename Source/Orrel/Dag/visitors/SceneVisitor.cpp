#include "Orrel/Dag/visitors/SceneVisitor.h"

#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/ISceneGraphObject.h"
#include "Orrel/Dag/visitors/TransformGroupOf.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

#include <string>

namespace Vl::Orrel::Dag::Visitors {

SceneVisitor::SceneVisitor() = default;

SceneVisitor::SceneVisitor(const SceneVisitor& other)
    : Vl::Core::Reflection::RefCount(other),
      ISceneVisitor(other), mFunctions(other.mFunctions), mChainLink(other.mChainLink)
{
}

SceneVisitor& SceneVisitor::operator=(const SceneVisitor& other)
{
    mFunctions = other.mFunctions;
    mChainLink = other.mChainLink;
    return *this;
}

SceneVisitor::~SceneVisitor()
{
    mFunctions.clear();
    mChainLink = nullptr;
}

namespace {

// Counts the nested visits of a walk, also when one ends by an exception.
class Nested {
public:
    explicit Nested(std::size_t& depth) : mDepth(depth) { ++mDepth; }
    ~Nested() { --mDepth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    std::size_t& mDepth;
};

} // namespace

void SceneVisitor::Visit(boost::intrusive_ptr<ISceneGraphObject>& object)
{
    if (mDepth >= MaximumVisitDepth) {
        if (!mToldTooDeep) {
            mToldTooDeep = true;
            VL_LOG(1, "Warning: the scene graph nests deeper than " +
                          std::to_string(MaximumVisitDepth) +
                          " objects; the walk leaves out what lies below");
        }
        return;
    }
    const Nested nested(mDepth);
    // Held for the whole visit: a function or a child may drop the caller's reference.
    boost::intrusive_ptr<ISceneGraphObject> held = object;
    // Accept takes the visitor by counted pointer, so the visitor must already be counted.
    VL_ASSERT(GetRefCount() > 0);
    boost::intrusive_ptr<ISceneVisitor> self(this);
    for (std::size_t i = 0; i < mFunctions.size(); ++i) {
        // Copies, so a function that changes the list does not pull the pair away mid-call.
        auto pair = mFunctions[i];
        pair.second(pair.first, held);
    }
    if (held->IsVisible()) {
        held->Accept(self);
    }
    if (TransformGroupOf(held.get()) != nullptr && mChainLink) {
        mChainLink->GetTransformStack()->PopTransform();
    }
}

void SceneVisitor::AddFunction(boost::intrusive_ptr<IChainLink>& link, VisitFunction function)
{
    mFunctions.emplace_back(link, std::move(function));
}

void SceneVisitor::ResetFunctions()
{
    mFunctions.clear();
}

boost::intrusive_ptr<IChainLink>& SceneVisitor::GetChainLink()
{
    return mChainLink;
}

void SceneVisitor::SetChainLink(boost::intrusive_ptr<IChainLink>& link)
{
    mChainLink = link;
}

} // namespace Vl::Orrel::Dag::Visitors
