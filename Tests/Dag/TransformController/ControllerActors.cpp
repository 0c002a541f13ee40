/*
 * Defines DrawableActor's static reflection type, which GetType returns for every instance.
 */
#include "Dag/TransformController/ControllerActors.h"

namespace ControllerTest {

DrawableActor::DrawableActorType DrawableActor::sDrawableActorType;
const Vl::Core::Reflection::IType& DrawableActor::GetType() const { return sDrawableActorType; }

} // namespace ControllerTest
