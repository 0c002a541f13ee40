#pragma once
// An object that moves a target drawable: the scene graph's controllers and physics bodies.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {

class IDrawable;

class VL_DAG_API ITransformController : public Vl::Core::Reflection::IUnknown {
public:
    virtual void SetTarget(boost::intrusive_ptr<IDrawable>& target) = 0;
    virtual boost::intrusive_ptr<IDrawable>& GetTarget() = 0;
    // The physics operations; controllers without a simulation keep these empty bodies.
    virtual void ApplyForce(const Vl::Core::Math::Vector3<float>& /*force*/) {}
    virtual void ApplyTorque(const Vl::Core::Math::Vector3<float>& /*torque*/) {}
    // Takes the body out of the simulation, and puts it back.
    virtual void Disable() {}
    virtual void Enable() {}
    // Clears forces and motion.
    virtual void Stop() {}
    // Copies the target's pose into the simulation.
    virtual void SyncFromTarget() {}
};

} // namespace Vl::Orrel::Dag
