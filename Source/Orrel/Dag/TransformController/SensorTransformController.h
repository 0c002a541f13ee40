#pragma once
// Moves the two corners of a sensor's box from the keyboard and copies them to the clipboard as
// the sensor's "Min" and "Max" configuration elements.

#include "Orrel/Dag/ITransformController.h"
#include "Orrel/Dag/TransformController/ControllerSpeed.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Dag::TransformControllers {

// Configuration keys: "Target" (actor whose IDrawable is moved, normally a sensor; "Null" for
// none), "Speed" (units per second, DefaultSpeed when not given).
//
// Configure copies the corners of the target's box (GetBounds type 3). Each update, for every
// held key in this order, with d = seconds x speed, one component of one corner changes and the
// target receives SetPosition (minimum) or SetDirection (maximum), which a sensor takes as its
// box corners:
//   minimum: 20 (E) z + d, 19 (D) z - d, 34 (S) x - d, 21 (F) x + d, 38 (W) y + d, 33 (R) y - d
//   maximum: 40 (Y) z + d, 23 (H) z - d, 22 (G) x - d, 25 (J) x + d, 35 (T) y + d, 36 (U) y - d
// Key 79 (Insert) puts "<Min>x;y;z</Min>\n<Max>x;y;z</Max>" on the clipboard. The corners are
// not kept in order.
class VL_DAG_API SensorTransformController : public ITransformController,
                                             public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(SensorTransformController)

    SensorTransformController();
    ~SensorTransformController() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure, then (reload false, "Target" not "Null"): the "Target" actor's
    // IDrawable becomes the target (logs "Set target for sensortransformcontroller") and its
    // box gives the corners. No such actor or no IDrawable: no target, no message.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void Update(float seconds) override;

    // --- ITransformController
    // Replaces the target; the corners stay (only Configure reads the target's box).
    void SetTarget(boost::intrusive_ptr<IDrawable>& target) override;
    boost::intrusive_ptr<IDrawable>& GetTarget() override;

    // --- State for tests.
    float GetSpeed() const { return mSpeed; }
    const Vl::Core::Math::Vector3<float>& GetMinimum() const { return mMinimum; }
    const Vl::Core::Math::Vector3<float>& GetMaximum() const { return mMaximum; }

private:
    Vl::Core::Engine::Identifier mTargetId;
    float mSpeed = DefaultSpeed;
    boost::intrusive_ptr<IDrawable> mTarget;
    Vl::Core::Math::Vector3<float> mMinimum;
    Vl::Core::Math::Vector3<float> mMaximum;
};

} // namespace Vl::Orrel::Dag::TransformControllers
