#include "Orrel/Dag/Groups/Group.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/Groups/IsBoxInFrustum.h"
#include "Orrel/Dag/Groups/SharedGroup.h"
#include "Orrel/Dag/ISceneVisitor.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Dag/Leafs/Leaf.h"
#include "Orrel/Dag/Leafs/Link.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Vl::Orrel::Dag::Groups {

class Group::GroupType : public Vl::Core::Reflection::ClassType<Group, Vl::Core::Engine::Actor> {
public:
    GroupType()
    {
        AddProperty("Parent", &Group::mParentId);
        AddInterface<IGroup>();
    }
};

Group::GroupType Group::sGroupType;

namespace {

// The groups that hold each shared group among their children: a shared group records no parent,
// and the depth rules follow these upwards instead. Never destroyed, so groups that outlive the
// other statics still unlist safely.
std::unordered_multimap<IGroup*, IGroup*>& SharedHolders()
{
    static auto* const holders = new std::unordered_multimap<IGroup*, IGroup*>();
    return *holders;
}

} // namespace

const Vl::Core::Reflection::IType& Group::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sGroupType;
}

Group::Group() = default;

Group::~Group()
{
    auto& holders = SharedHolders();
    holders.erase(static_cast<IGroup*>(this));
    if (mHoldsShared) {
        for (auto at = holders.begin(); at != holders.end();) {
            at = at->second == static_cast<IGroup*>(this) ? holders.erase(at) : std::next(at);
        }
    }
    mParent = nullptr;
    mChildren.clear();
}

void Group::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    Attach();
}

void Group::Attach()
{
    if (mParentId.GetText() == "Null") {
        return;
    }
    const boost::intrusive_ptr<Vl::Core::Engine::Actor> actor =
        Vl::Core::Engine::FindActor(mParentId);
    boost::intrusive_ptr<IGroup> parent = Vl::Core::Reflection::QueryInterfaceOf<IGroup>(actor);
    boost::intrusive_ptr<INode> self = AsNode();
    if (parent) {
        if (Reaches(this, parent.get())) {
            VL_THROW("Group '" + GetId().GetText() + "': \"Parent\" '" + mParentId.GetText() +
                     "' is the group itself or lies below it; the scene graph would loop");
        }
        if (DepthOf(parent.get()) + Height(this) > MaximumDepth) {
            VL_THROW("Group '" + GetId().GetText() + "': \"Parent\" '" + mParentId.GetText() +
                     "' would nest the scene graph deeper than " + std::to_string(MaximumDepth) +
                     " groups");
        }
        SetParent(parent);
        parent->AddChild(self);
        return;
    }
    const boost::intrusive_ptr<IUniverse> universe =
        Vl::Core::Reflection::QueryInterfaceOf<IUniverse>(actor);
    if (universe) {
        universe->AddRoot(self);
        boost::intrusive_ptr<IGroup> none;
        SetParent(none);
        return;
    }
    Leafs::WarnDetached(GetId(), mParentId);
}

namespace {

// The group a child leads to when walking down: a group itself, or the target of a link.
IGroup* Below(INode* child)
{
    if (auto* group = dynamic_cast<IGroup*>(child)) {
        return group;
    }
    if (auto* link = dynamic_cast<Leafs::Link*>(child)) {
        return link->GetTarget().get();
    }
    return nullptr;
}

} // namespace

bool Group::Reaches(IGroup* start, ISceneGraphObject* object)
{
    // Depth first over the groups below; shared and linked groups may appear more than once.
    std::unordered_set<IGroup*> seen;
    std::vector<IGroup*> open{start};
    while (!open.empty()) {
        IGroup* group = open.back();
        open.pop_back();
        if (static_cast<ISceneGraphObject*>(group) == object) {
            return true;
        }
        if (!seen.insert(group).second) {
            continue;
        }
        const int count = group->GetChildCount();
        for (int i = 0; i < count; ++i) {
            INode* child = group->GetChild(i).get();
            if (child == nullptr) {
                continue;
            }
            if (static_cast<ISceneGraphObject*>(child) == object) {
                return true;
            }
            if (IGroup* inner = Below(child)) {
                open.push_back(inner);
            }
        }
    }
    return false;
}

std::size_t Group::Height(IGroup* start)
{
    // Iterative post-order with the heights of finished groups kept; a group met again while
    // still open (a loop made through the programming interface) counts as a leaf.
    std::unordered_map<IGroup*, std::size_t> heights;
    std::unordered_set<IGroup*> openGroups;
    std::vector<std::pair<IGroup*, bool>> stack{{start, false}};
    while (!stack.empty()) {
        auto [group, expanded] = stack.back();
        stack.pop_back();
        const int count = group->GetChildCount();
        if (!expanded) {
            if (heights.count(group) != 0 || !openGroups.insert(group).second) {
                continue;
            }
            stack.push_back({group, true});
            for (int i = 0; i < count; ++i) {
                if (IGroup* inner = Below(group->GetChild(i).get())) {
                    if (heights.count(inner) == 0 && openGroups.count(inner) == 0) {
                        stack.push_back({inner, false});
                    }
                }
            }
            continue;
        }
        std::size_t height = 0;
        for (int i = 0; i < count; ++i) {
            if (IGroup* inner = Below(group->GetChild(i).get())) {
                const auto found = heights.find(inner);
                height = std::max(height, found == heights.end() ? 0 : found->second);
            }
        }
        heights[group] = height + 1;
        openGroups.erase(group);
    }
    return heights[start];
}

std::size_t Group::DepthOf(IGroup* group)
{
    if (group == nullptr) {
        return 0;
    }
    if (!Leafs::Link::AnyLinkHasATarget() && SharedHolders().empty()) {
        // Only the parents lead down to the group.
        std::unordered_set<IGroup*> seen;
        std::size_t depth = 0;
        for (; group != nullptr && seen.insert(group).second; group = group->GetParent().get()) {
            ++depth;
        }
        return depth;
    }
    // The groups a walk can come from to reach a group: its parent (the holders of a shared
    // group), and the parents of the links that stand for it.
    const auto above = [](IGroup* below) {
        std::vector<IGroup*> groups;
        if (IGroup* parent = below->GetParent().get()) {
            groups.push_back(parent);
        }
        const auto [first, last] = SharedHolders().equal_range(below);
        for (auto at = first; at != last; ++at) {
            groups.push_back(at->second);
        }
        for (Leafs::Link* link : Leafs::Link::GetLinksTo(below)) {
            if (IGroup* parent = link->GetParent().get()) {
                groups.push_back(parent);
            }
        }
        return groups;
    };
    // Iterative post-order upwards with the depths of finished groups kept; a group met again
    // while still open (a loop made through the programming interface) counts as a root.
    std::unordered_map<IGroup*, std::size_t> depths;
    std::unordered_set<IGroup*> openGroups;
    std::vector<std::pair<IGroup*, bool>> stack{{group, false}};
    while (!stack.empty()) {
        auto [current, expanded] = stack.back();
        stack.pop_back();
        if (!expanded) {
            if (depths.count(current) != 0 || !openGroups.insert(current).second) {
                continue;
            }
            stack.push_back({current, true});
            for (IGroup* up : above(current)) {
                if (depths.count(up) == 0 && openGroups.count(up) == 0) {
                    stack.push_back({up, false});
                }
            }
            continue;
        }
        std::size_t depth = 0;
        for (IGroup* up : above(current)) {
            const auto found = depths.find(up);
            depth = std::max(depth, found == depths.end() ? 0 : found->second);
        }
        depths[current] = depth + 1;
        openGroups.erase(current);
    }
    return depths[group];
}

boost::intrusive_ptr<INode> Group::AsNode()
{
    return boost::intrusive_ptr<INode>(this);
}

// -------------------------------------------------------------------------------------------
// ISceneGraphObject

int Group::Accept(boost::intrusive_ptr<ISceneVisitor>& visitor)
{
    // By index, re-reading the size: a visit may change the children.
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        boost::intrusive_ptr<ISceneGraphObject> child = mChildren[i];
        if (child) {
            visitor->Visit(child);
        }
    }
    return int(mChildren.size());
}

bool Group::IsVisible()
{
    // A disabled group hides its whole subtree from every walk, also where nothing culls it
    // (a root without boxes, or a group below one).
    return mVisible && IsActive();
}

void Group::SetVisible(bool visible)
{
    mVisible = visible;
}

const Vl::Core::Math::Box<float>& Group::GetBounds(int boundsType,
                                                   const Vl::Core::Math::Matrix4x4<float>& world)
{
    SetVisible(true);
    if (boundsType == World || boundsType == WorldCulling) {
        bool any = false;
        for (std::size_t i = 0; i < mChildren.size(); ++i) {
            const boost::intrusive_ptr<INode> child = mChildren[i];
            if (!child || !child->HasBounds(boundsType)) {
                continue;
            }
            const Vl::Core::Math::Box<float>& box = child->GetBounds(boundsType, world);
            if (any) {
                mBounds.Extend(box);
            } else {
                mBounds = box;
                any = true;
            }
        }
        return any ? mBounds : mEmpty;
    }
    if (boundsType == LastComputed) {
        return mBounds;
    }
    return mEmpty;
}

bool Group::HasBounds(int boundsType)
{
    if (boundsType == World || boundsType == WorldCulling) {
        mHasBounds = false;
        for (const auto& child : mChildren) {
            if (child && child->HasBounds(boundsType)) {
                mHasBounds = true;
                break;
            }
        }
        return mHasBounds;
    }
    if (boundsType == LastComputed) {
        return mHasBounds;
    }
    if (boundsType == 0 || boundsType == Local) {
        mHasBounds = false;
    }
    return false;
}

void Group::Cull(const Vl::Core::Math::Frustum<float>& frustum,
                 const Vl::Core::Math::Matrix4x4<float>& world)
{
    // The stored bounds are already in the walk's coordinates: `world` is not applied to them.
    if (!IsActive() || !IsBoxInFrustum(mBounds, frustum)) {
        SetVisible(false);
        return;
    }
    SetVisible(true);
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        const boost::intrusive_ptr<INode> child = mChildren[i];
        if (child) {
            child->Cull(frustum, world);
        }
    }
}

// -------------------------------------------------------------------------------------------
// INode

void Group::SetParent(boost::intrusive_ptr<IGroup>& parent)
{
    mParent = parent;
}

boost::intrusive_ptr<IGroup>& Group::GetParent()
{
    return mParent;
}

// -------------------------------------------------------------------------------------------
// IGroup

void Group::AddChild(boost::intrusive_ptr<INode>& child)
{
    mChildren.push_back(child);
    if (auto* shared = dynamic_cast<SharedGroup*>(child.get())) {
        SharedHolders().emplace(static_cast<IGroup*>(shared), static_cast<IGroup*>(this));
        mHoldsShared = true;
    }
}

boost::intrusive_ptr<INode>& Group::GetChild(int index)
{
    VL_ASSERT(index >= 0 && std::size_t(index) < mChildren.size());
    return mChildren[std::size_t(index)];
}

int Group::GetChildCount()
{
    return int(mChildren.size());
}

int Group::GetChildrenCount() const
{
    return int(mChildren.size());
}

void Group::RemoveChild(int index)
{
    if (index <= 0 || std::size_t(index) >= mChildren.size()) {
        return;
    }
    mChildren.erase(mChildren.begin() + index);
}

void Group::SetChild(boost::intrusive_ptr<INode>& child, int index)
{
    if (index <= 0 || std::size_t(index) >= mChildren.size()) {
        return;
    }
    mChildren[std::size_t(index)] = child;
}

void Group::RemoveAllChildren()
{
    // Swapped out first: releasing a child may reach back into this group.
    std::vector<boost::intrusive_ptr<INode>> released;
    released.swap(mChildren);
}

void Group::SetEnabled(bool enabled)
{
    Activate(enabled);
}

} // namespace Vl::Orrel::Dag::Groups
