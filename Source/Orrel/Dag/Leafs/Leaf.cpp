/*
 * Implements the base leaf. Reflection registers the "Parent" key and the ILeaf interface.
 * Configure runs the actor's configuration and then, on first load only, Attach hangs the leaf
 * under the group or universe found by that identifier. The node operations are plain: the bounds
 * span all of space, culling always leaves the leaf visible, and visiting does nothing.
 */
#include "Orrel/Dag/Leafs/Leaf.h"

#include "Core/Debug/Log.h"

#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/IUniverse.h"

#include "Core/Reflection/QueryInterfaceOf.h"

#include <limits>

namespace Vl::Orrel::Dag::Leafs {

Leaf::LeafType::LeafType()
{
    // Configuration fills mParentId through this property during the actor's Configure, before
    // Attach reads it.
    AddProperty("Parent", &Leaf::mParentId);
    AddInterface<ILeaf>();
}

Leaf::LeafType Leaf::sLeafType;

const Vl::Core::Reflection::IType& Leaf::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sLeafType;
}

Leaf::Leaf()
{
    // Using the largest float on every axis makes the box contain any point, so no bounds test can
    // reject a bare leaf.
    constexpr float Largest = std::numeric_limits<float>::max();
    mLeafBox = Vl::Core::Math::Box<float>(-Largest, -Largest, -Largest, Largest, Largest, Largest);
}

Leaf::~Leaf() = default;

void Leaf::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // A reload skips attaching, so the leaf is never added to its parent a second time.
    if (reload) {
        return;
    }
    Attach();
}

void Leaf::Attach()
{
    if (mParentId.IsNull()) {
        return;
    }
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(mParentId);
    if (!actor) {
        WarnDetached(GetId(), mParentId);
        return;
    }
    boost::intrusive_ptr<INode> self(this);
    // A group wins over a universe when the actor offers both, and the leaf records the group as
    // its parent before the group adds it.
    if (boost::intrusive_ptr<IGroup> group = Vl::Core::Reflection::QueryInterfaceOf<IGroup>(actor)) {
        SetParent(group);
        group->AddChild(self);
        return;
    }
    if (boost::intrusive_ptr<IUniverse> universe =
            Vl::Core::Reflection::QueryInterfaceOf<IUniverse>(actor)) {
        universe->AddRoot(self);
        // A root has no parent group.
        mParent = nullptr;
        return;
    }
    WarnDetached(GetId(), mParentId);
}

void WarnDetached(const Vl::Core::Engine::Identifier& node, const Vl::Core::Engine::Identifier& parent)
{
    // No parent named means nothing to warn about.
    if (parent.IsNull() || parent.GetText().empty()) {
        return;
    }
    VL_LOG(1, "Warning: '" + node.GetText() + "': \"Parent\" '" + parent.GetText() +
                  "' names no group or universe; it is not part of any scene");
}

int Leaf::Accept(boost::intrusive_ptr<ISceneVisitor>&)
{
    return 0;
}

bool Leaf::IsVisible()
{
    return mVisible;
}

void Leaf::SetVisible(bool visible)
{
    mVisible = visible;
}

const Vl::Core::Math::Box<float>& Leaf::GetBounds(int, const Vl::Core::Math::Matrix4x4<float>&)
{
    return mLeafBox;
}

bool Leaf::HasBounds(int)
{
    // Also clears the local-box flag, so LocalBoxValid reads false after any call.
    mHasLocalBox = false;
    return false;
}

void Leaf::Cull(const Vl::Core::Math::Frustum<float>&, const Vl::Core::Math::Matrix4x4<float>&)
{
    SetVisible(true);
}

void Leaf::SetParent(boost::intrusive_ptr<IGroup>& parent)
{
    mParent = parent;
}

boost::intrusive_ptr<IGroup>& Leaf::GetParent()
{
    return mParent;
}

} // namespace Vl::Orrel::Dag::Leafs
