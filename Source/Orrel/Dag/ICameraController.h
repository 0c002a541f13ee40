#pragma once
// Supplies the view direction of a camera that a simulation keeps out of walls.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {

class ICamera;

class VL_DAG_API ICameraController : public Vl::Core::Reflection::IUnknown {
public:
    // The view direction the controller allows: the camera's own direction when the controller's
    // test accepts it, else the last direction it accepted. The camera places its eye at
    // look-at - distance x this vector.
    virtual const Vl::Core::Math::Vector3<float>& GetDirection() = 0;
    // The camera to serve.
    virtual void SetCamera(boost::intrusive_ptr<ICamera>& camera) = 0;
};

} // namespace Vl::Orrel::Dag
