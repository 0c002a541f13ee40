/*
 * A leaf that stands for a group held elsewhere. Configure resolves "Target" to an IGroup,
 * refusing a target that would loop or nest too deep. SetTarget records the link in a
 * process-wide, mutex-guarded multimap keyed by target, which target changes and the destructor
 * keep up to date. Accept, HasBounds, GetBounds and Cull forward to the target. GetBounds for
 * types 1 and 2 also caches the target's box as the link box, which Cull tests against the
 * frustum, so a bounds step must precede culling. Static queries report whether any link is listed
 * and which live links point at a given group.
 */
#include "Orrel/Dag/Leafs/Link.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/IsBoxInFrustum.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/ISceneVisitor.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <mutex>
#include <unordered_map>

namespace Vl::Orrel::Dag::Leafs {

namespace {

bool IsWorldBounds(int boundsType)
{
    // Only these two types are forwarded to the target; every other type gets the leaf's own box.
    return boundsType == 1 || boundsType == 2;
}

// Every live link with a target, by target.
struct LinkList {
    // Guards byTarget. Each of its entries is touched only under this lock.
    std::mutex mutex;
    // A multimap because several links may share one target. Each link has at most one entry,
    // since SetTarget removes the old entry before adding a new one.
    std::unordered_multimap<IGroup*, Link*> byTarget;
};

LinkList& Links()
{
    // Never destroyed: links that outlive the other statics still unlist safely.
    static LinkList* const links = new LinkList();
    return *links;
}

void Unlist(IGroup* target, Link* link)
{
    // A null target means the link was never listed.
    if (target == nullptr) {
        return;
    }
    LinkList& links = Links();
    const std::lock_guard<std::mutex> lock(links.mutex);
    const auto [begin, end] = links.byTarget.equal_range(target);
    // Erases the link's single entry and returns at once, so the loop never advances past the
    // erased iterator.
    for (auto at = begin; at != end; ++at) {
        if (at->second == link) {
            links.byTarget.erase(at);
            return;
        }
    }
}

} // namespace

class Link::LinkType : public Vl::Core::Reflection::ClassType<Link, Leaf> {
public:
    LinkType()
    {
        // Stored as an identifier only; it becomes a target in Configure.
        AddProperty("Target", &Link::mTargetId);
        AddInterface<ILeaf>();
    }
};

Link::LinkType Link::sLinkType;

const Vl::Core::Reflection::IType& Link::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sLinkType;
}

Link::Link() = default;

Link::Link(const Link& other)
    : Vl::Core::Reflection::RefCount(other), Leaf(other), mTargetId(other.mTargetId), mLinkBox(other.mLinkBox)
{
    // Goes through SetTarget rather than copying mTarget. mListedTarget starts null, so the copy
    // gets its own list entry.
    SetTarget(other.mTarget);
}

Link& Link::operator=(const Link& other)
{
    if (this != &other) {
        Leaf::operator=(other);
        mTargetId = other.mTargetId;
        mLinkBox = other.mLinkBox;
        // Moves this link's entry from its old target to the other's.
        SetTarget(other.mTarget);
    }
    return *this;
}

Link::~Link()
{
    // Unlists by mListedTarget, not mTarget, because mTarget may have been replaced through
    // GetTarget's reference.
    Unlist(mListedTarget, this);
}

void Link::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Leaf::Configure(chunk, reload);
    // On a reload or a "Null" identifier the target is left as it was. A missing actor or one
    // without an IGroup also leaves it unchanged, silently.
    if (reload || mTargetId.IsNull()) {
        return;
    }
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(mTargetId);
    if (!actor) {
        return;
    }
    if (boost::intrusive_ptr<IGroup> group = Vl::Core::Reflection::QueryInterfaceOf<IGroup>(actor)) {
        // A target above the link (its own parent or an ancestor) would be walked without end
        // every frame; a target too deep would exhaust the stack.
        if (Groups::Group::Reaches(group.get(), this)) {
            VL_THROW("Link '" + GetId().GetText() + "': \"Target\" '" + mTargetId.GetText() +
                     "' contains the link itself; the scene graph would loop");
        }
        // A parent at depth d and a target of height h are refused when d + h exceeds
        // MaximumDepth; exactly equal is allowed.
        if (Groups::Group::DepthOf(GetParent().get()) + Groups::Group::Height(group.get()) >
            Groups::Group::MaximumDepth) {
            VL_THROW("Link '" + GetId().GetText() + "': \"Target\" '" + mTargetId.GetText() +
                     "' would nest the scene graph deeper than " +
                     std::to_string(Groups::Group::MaximumDepth) + " groups");
        }
        SetTarget(group);
    }
}

int Link::Accept(boost::intrusive_ptr<ISceneVisitor>& visitor)
{
    // Returns the number of objects visited: 0 without a target or visitor, otherwise 1.
    if (!mTarget || !visitor) {
        return 0;
    }
    boost::intrusive_ptr<ISceneGraphObject> target(mTarget);
    visitor->Visit(target);
    return 1;
}

const Vl::Core::Math::Box<float>& Link::GetBounds(int boundsType,
                                                  const Vl::Core::Math::Matrix4x4<float>& world)
{
    if (IsWorldBounds(boundsType) && mTarget) {
        // The cached copy is what Cull tests. Other bounds types leave mLinkBox untouched.
        mLinkBox = mTarget->GetBounds(boundsType, world);
        return mLinkBox;
    }
    // Per the class comment, the leaf's box spans all of space.
    return GetLeafBox();
}

bool Link::HasBounds(int boundsType)
{
    if (IsWorldBounds(boundsType) && mTarget) {
        return mTarget->HasBounds(boundsType);
    }
    return false;
}

void Link::Cull(const Vl::Core::Math::Frustum<float>& frustum,
                const Vl::Core::Math::Matrix4x4<float>& world)
{
    if (!Groups::IsBoxInFrustum(mLinkBox, frustum)) {
        SetVisible(false);
        return;
    }
    SetVisible(true);
    if (!mTarget) {
        return;
    }
    // The target keeps the boxes of the last place the bounds step reached it through; another
    // link to it may have come later. Its boxes are brought to this place first, so that it is
    // culled where this link puts it.
    if (mTarget->HasBounds(WorldCulling)) {
        mTarget->GetBounds(WorldCulling, world);
    }
    // The target is culled with this link's world matrix, not with one of its own.
    mTarget->Cull(frustum, world);
}

boost::intrusive_ptr<IGroup>& Link::GetTarget()
{
    return mTarget;
}

void Link::SetTarget(const boost::intrusive_ptr<IGroup>& target)
{
    // mTarget is always assigned, even when the list entry is already right.
    mTarget = target;
    // Re-listing under the same target would add a duplicate entry.
    if (mListedTarget == target.get()) {
        return;
    }
    Unlist(mListedTarget, this);
    mListedTarget = target.get();
    if (mListedTarget != nullptr) {
        LinkList& links = Links();
        const std::lock_guard<std::mutex> lock(links.mutex);
        links.byTarget.emplace(mListedTarget, this);
    }
}

bool Link::AnyLinkHasATarget()
{
    LinkList& links = Links();
    const std::lock_guard<std::mutex> lock(links.mutex);
    // A link whose target was later replaced through GetTarget's reference still counts here,
    // because it stays listed under its old target.
    return !links.byTarget.empty();
}

std::vector<Link*> Link::GetLinksTo(IGroup* target)
{
    std::vector<Link*> result;
    LinkList& links = Links();
    const std::lock_guard<std::mutex> lock(links.mutex);
    const auto [begin, end] = links.byTarget.equal_range(target);
    for (auto at = begin; at != end; ++at) {
        // A target replaced through GetTarget's reference no longer counts.
        if (at->second->mTarget.get() == target) {
            result.push_back(at->second);
        }
    }
    return result;
}

} // namespace Vl::Orrel::Dag::Leafs
