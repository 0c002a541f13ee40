/*
 * Walks the subtree below a hidden group or link and enters each visible light it reaches in the
 * chain link's sorter, with the transform of its place. It descends through links and through
 * groups the render walk would enter. For each transform group it pushes and pops the transform on
 * the link's own stack, so each light gets its world transform. Its ISceneVisitor function and
 * chain-link members do nothing, so it has no visit functions.
 */
#include "Orrel/Dag/visitors/LightPlacer.h"

#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/SharedGroup.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Dag/Leafs/Link.h"
#include "Orrel/Dag/visitors/ChainLink.h"
#include "Orrel/Dag/visitors/TransformGroupOf.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Dag::Visitors {

namespace {

// Whether the render walk would enter the group if it were in view: a shared group always, any
// other group while it is enabled.
bool Enterable(ISceneGraphObject& object)
{
    auto* group = dynamic_cast<Groups::Group*>(&object);
    // For example, a non-group is always enterable and an inactive shared group is enterable, but
    // an inactive plain group is not.
    return group == nullptr || group->IsActive() || dynamic_cast<Groups::SharedGroup*>(group);
}

} // namespace

LightPlacer::LightPlacer(ChainLink& link) : mLink(link)
{
}

LightPlacer::~LightPlacer() = default;

void LightPlacer::PlaceBelow(boost::intrusive_ptr<ISceneGraphObject>& object)
{
    // self adds a reference only for this call; the placer must already be held elsewhere, as
    // ChainLink's mPlacer holds it.
    VL_ASSERT(GetRefCount() > 0);
    boost::intrusive_ptr<ISceneVisitor> self(this);
    object->Accept(self);
}

void LightPlacer::Visit(boost::intrusive_ptr<ISceneGraphObject>& object)
{
    // held keeps the object alive while its subtree is walked.
    boost::intrusive_ptr<ISceneGraphObject> held = object;
    const ObjectKind kind = KindOf(held.get());
    if (kind.group) {
        if (!Enterable(*held)) {
            return;
        }
        boost::intrusive_ptr<Context::TransformStack>& stack = mLink.GetTransformStack();
        IDrawable* transformGroup = kind.drawable;
        if (transformGroup != nullptr) {
            stack->PushTransform(transformGroup->GetTransform());
        }
        PlaceBelow(held);
        // The pop balances the push, so the link's stack is as it was once the group is done.
        if (transformGroup != nullptr) {
            stack->PopTransform();
        }
        return;
    }
    if (auto* light = dynamic_cast<Leafs::Light*>(held.get())) {
        // A hidden light, or one met without a sorter, is not entered.
        if (light->IsVisible() && mLink.GetSorter()) {
            light->AddToSorter(mLink.GetCamera(), mLink.GetSorter(),
                               mLink.GetTransformStack()->GetTransform());
        }
        return;
    }
    if (dynamic_cast<Leafs::Link*>(held.get()) != nullptr) {
        PlaceBelow(held);
    }
}

void LightPlacer::AddFunction(boost::intrusive_ptr<IChainLink>&, VisitFunction)
{
}

void LightPlacer::ResetFunctions()
{
}

boost::intrusive_ptr<IChainLink>& LightPlacer::GetChainLink()
{
    // Returns its own mNoLink, never the ChainLink it places for.
    return mNoLink;
}

void LightPlacer::SetChainLink(boost::intrusive_ptr<IChainLink>&)
{
}

} // namespace Vl::Orrel::Dag::Visitors
