#pragma once
// The base of every scene-graph leaf: an actor with the node operations, a visible flag, a parent
// group and the attachment to the group or universe named by "Parent".

#include "Orrel/Dag/ILeaf.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Dag::Leafs {

// Configuration key: "Parent", the actor the leaf hangs under: its IGroup when it has one, else
// its IUniverse (as a root); "Null" or a name that finds neither leaves the leaf detached, silently.
//
// A bare leaf has no bounds (HasBounds false for every type; GetBounds answers the box that spans
// all of space), is never culled away and draws nothing.
class VL_DAG_API Leaf : public ILeaf, public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(Leaf)

    Leaf();
    ~Leaf() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure, then (reload false) the attachment to "Parent".
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- ISceneGraphObject
    // Does nothing: a leaf has no children.
    int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) override;
    bool IsVisible() override;
    void SetVisible(bool visible) override;
    // The box spanning all of space, for every type.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Always false.
    bool HasBounds(int boundsType) override;
    // Becomes visible, whatever the frustum.
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;

    // --- INode
    void SetParent(boost::intrusive_ptr<IGroup>& parent) override;
    boost::intrusive_ptr<IGroup>& GetParent() override;

    const Vl::Core::Engine::Identifier& GetParentId() const { return mParentId; }

protected:
    // The box spanning all of space (minimum -3.4028235e38, maximum 3.4028235e38 per axis).
    const Vl::Core::Math::Box<float>& GetLeafBox() const { return mLeafBox; }
    // The leaf's own box (empty until a derived leaf fills it) and whether it is meaningful.
    Vl::Core::Math::Box<float>& LocalBox() { return mLocalBox; }
    bool& LocalBoxValid() { return mHasLocalBox; }

private:
    void Attach();

    Vl::Core::Engine::Identifier mParentId;
    bool mVisible = true;
    Vl::Core::Math::Box<float> mLeafBox;
    Vl::Core::Math::Box<float> mLocalBox;
    bool mHasLocalBox = false;
    boost::intrusive_ptr<IGroup> mParent;
};

class Leaf::LeafType : public Vl::Core::Reflection::ClassType<Leaf, Vl::Core::Engine::Actor> {
public:
    LeafType();
};

// Says, as a warning, that the node stays out of every scene: its "Parent" names no group or
// universe (a mistyped identifier, or an actor of another kind). Used by groups too.
VL_DAG_API void WarnDetached(const Vl::Core::Engine::Identifier& node,
                             const Vl::Core::Engine::Identifier& parent);

} // namespace Vl::Orrel::Dag::Leafs
