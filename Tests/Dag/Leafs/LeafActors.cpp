/*
 * Defines the single static type object of each test actor (group, target and controller); each
 * GetType override returns that object, whose constructor registered the interfaces the host may
 * query the actor for.
 */
#include "Dag/Leafs/LeafActors.h"

namespace LeafTest {

GroupActor::GroupActorType GroupActor::sGroupActorType;
const Vl::Core::Reflection::IType& GroupActor::GetType() const { return sGroupActorType; }

TargetActor::TargetActorType TargetActor::sTargetActorType;
const Vl::Core::Reflection::IType& TargetActor::GetType() const { return sTargetActorType; }

ControllerActor::ControllerActorType ControllerActor::sControllerActorType;
const Vl::Core::Reflection::IType& ControllerActor::GetType() const
{
    return sControllerActorType;
}

} // namespace LeafTest
