#pragma once
// A leaf that stands for a group held elsewhere, so one subtree can appear at several places of
// the graph under different transforms.

#include "Orrel/Dag/Leafs/Leaf.h"

#include <vector>

namespace Vl::Orrel::Dag::Leafs {

// Configuration key: "Target", the actor whose IGroup the link stands for ("Null", no actor or
// no IGroup: no target, silently). Visiting the link visits the target with the transforms above
// the link; the link reports the target's world boxes and passes culling on to it.
class VL_DAG_API Link : public Leaf {
public:
    VL_TYPE_DECLARATION(Link)

    Link();
    // A copy stands for the same target and is listed under it too.
    Link(const Link& other);
    Link& operator=(const Link& other);
    ~Link() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Leaf::Configure, then (reload false) binds the target.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // Hands the target (when set) to the visitor's Visit.
    int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) override;
    // Types 1 and 2 with a target: the target's box, remembered as the link box for culling.
    // Other types, or no target: the leaf's box spanning all of space.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Types 1 and 2 with a target: the target's answer; otherwise false.
    bool HasBounds(int boundsType) override;
    // Hidden when the link box lies outside the frustum; otherwise visible, and the target's
    // boxes are computed again for this place (world) before it is culled with the same frustum
    // and matrix, so a target shown through several links is culled per place.
    void Cull(const Vl::Core::Math::Frustum<float>& frustum,
              const Vl::Core::Math::Matrix4x4<float>& world) override;

    virtual boost::intrusive_ptr<IGroup>& GetTarget();
    virtual void SetTarget(const boost::intrusive_ptr<IGroup>& target);

    // The live links whose target, set through SetTarget, is `target`: the depth rules of the
    // scene graph follow them upwards.
    static std::vector<Link*> GetLinksTo(IGroup* target);
    // True when some live link has a target.
    static bool AnyLinkHasATarget();

    // The target's box of the last type 1 or 2 bounds step (empty before any).
    const Vl::Core::Math::Box<float>& GetLinkBox() const { return mLinkBox; }

private:
    Vl::Core::Engine::Identifier mTargetId;
    boost::intrusive_ptr<IGroup> mTarget;
    // The target the link is listed under (see GetLinksTo).
    IGroup* mListedTarget = nullptr;
    Vl::Core::Math::Box<float> mLinkBox;
};

} // namespace Vl::Orrel::Dag::Leafs
