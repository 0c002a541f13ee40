/*
 * Tells the control its watched camera went, unless the control detached it.
 */
#include "PhysicsKarma/CameraWatch.h"

#include "PhysicsKarma/CameraControl.h"

namespace Vl::PhysicsKarma {

CameraWatch::~CameraWatch()
{
    if (mControl != nullptr) {
        mControl->CameraGone(*this);
    }
}

} // namespace Vl::PhysicsKarma
