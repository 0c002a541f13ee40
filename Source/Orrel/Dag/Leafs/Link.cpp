#include "Orrel/Dag/Leafs/Link.h"

#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/IsBoxInFrustum.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/ISceneVisitor.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Dag::Leafs {

namespace {

bool IsWorldBounds(int boundsType)
{
    return boundsType == 1 || boundsType == 2;
}

} // namespace

class Link::LinkType : public Vl::Core::Reflection::ClassType<Link, Leaf> {
public:
    LinkType()
    {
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

Link::~Link() = default;

void Link::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Leaf::Configure(chunk, reload);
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
        mLinkBox = mTarget->GetBounds(boundsType, world);
        return mLinkBox;
    }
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
    if (mTarget) {
        mTarget->Cull(frustum, world);
    }
}

boost::intrusive_ptr<IGroup>& Link::GetTarget()
{
    return mTarget;
}

void Link::SetTarget(const boost::intrusive_ptr<IGroup>& target)
{
    mTarget = target;
}

} // namespace Vl::Orrel::Dag::Leafs
