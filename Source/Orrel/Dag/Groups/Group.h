#pragma once
// The plain scene-graph group: an actor holding an ordered list of child nodes, attached under a
// parent group or as a universe root when configured, with bounds and culling for the walk.

#include "Orrel/Dag/IGroup.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/ClassType.h"

#include <cstddef>
#include <vector>

namespace Vl::Orrel::Dag::Groups {

// Configuration key: "Parent", the actor under which the group hangs: its IGroup, or failing
// that its IUniverse ("Null" names none; an actor offering neither leaves the group detached,
// silently).
//
// Child and parent hold references to each other, so a configured hierarchy stays alive until
// its children are removed (RemoveAllChildren on the parents).
class VL_DAG_API Group : public IGroup, public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(Group)

    // Visible, enabled, no parent, no children, empty bounds.
    Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    ~Group() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Actor::Configure first; with reload false the group then attaches itself to "Parent":
    // SetParent and AddChild of the parent group, or else AddRoot of the parent universe (the
    // parent pointer becomes null). Throws Vl::Core::Debug::Exception when the parent group is
    // the group itself or lies in its subtree (the walk would never end).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- ISceneGraphObject
    // Hands every child, in index order, to the visitor's Visit; answers the child count.
    int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) override;
    // The visible flag, and false whenever the group is disabled (SetEnabled false), so that no
    // walk enters a disabled group, culled or not.
    bool IsVisible() override;
    void SetVisible(bool visible) override;
    // Marks the group visible, then: World/WorldCulling, the union of the children's boxes of that
    // type under `world` (stored as the group's bounds), or the empty box when no child has one
    // (the stored bounds keep their value); LastComputed, the stored bounds; any other type, the
    // empty box. The reference stays valid as long as the group.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // World/WorldCulling: whether any child has bounds of that type (remembered); LastComputed:
    // the remembered answer; 0 and Local: false (remembered); other types: false.
    bool HasBounds(int boundsType) override;
    // Disabled, or the stored bounds rejected by IsBoxInFrustum: hidden, children untouched.
    // Otherwise visible, and every child is culled with the same frustum and matrix.
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;

    // --- INode
    void SetParent(boost::intrusive_ptr<IGroup>& parent) override;
    boost::intrusive_ptr<IGroup>& GetParent() override;

    // --- IGroup. Null children may be added; the walk steps over them.
    void AddChild(boost::intrusive_ptr<INode>& child) override;
    // Throws Vl::Core::Debug::Exception (assertion) for an index outside 0 .. count - 1.
    boost::intrusive_ptr<INode>& GetChild(int index) override;
    int GetChildCount() override;
    // --- Actor: the number of scene children (the actor's own children are not counted).
    int GetChildrenCount() const override;
    // Index 0 or less, or not below the count: ignored (the first child cannot be removed or
    // replaced by index).
    void RemoveChild(int index) override;
    void SetChild(boost::intrusive_ptr<INode>& child, int index) override;
    // Releases every child and frees the list's storage.
    void RemoveAllChildren() override;
    // Writes the actor's activation flag, which Cull reads.
    void SetEnabled(bool enabled) override;

    const Vl::Core::Engine::Identifier& GetParentId() const { return mParentId; }

    // Scenes are walked recursively every frame: no walk from a root may pass through more
    // groups than this (links count their targets' groups).
    static constexpr std::size_t MaximumDepth = 1000;
    // True when `object` is `start` or can be reached from it through children and the targets
    // of links.
    static bool Reaches(IGroup* start, ISceneGraphObject* object);
    // The most groups met on one walk down from `start` (counted), through children and link
    // targets.
    static std::size_t Height(IGroup* start);
    // The most groups met on one walk from a root down to `group` (counted), along the parents
    // (for a shared group, every group it was added to) and through the links that stand for
    // `group` or a group above it, so that groups added below a link's target after the link was
    // bound still count the link's place.
    static std::size_t DepthOf(IGroup* group);

protected:
    // The group's own pointer to itself as a node.
    boost::intrusive_ptr<INode> AsNode();

private:
    void Attach();

    Vl::Core::Engine::Identifier mParentId;
    std::vector<boost::intrusive_ptr<INode>> mChildren;
    boost::intrusive_ptr<IGroup> mParent;
    bool mVisible = true;
    Vl::Core::Math::Box<float> mBounds;
    const Vl::Core::Math::Box<float> mEmpty{};
    bool mHasBounds = false;
    // Whether a shared group was ever added as a child (and so lists this group as its holder).
    bool mHoldsShared = false;
};

} // namespace Vl::Orrel::Dag::Groups
