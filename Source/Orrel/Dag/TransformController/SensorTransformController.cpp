/*
 * Binds a drawable from configuration and copies two corners from its bounds. On each update it
 * nudges one corner component per held key and sends the changed corner back, the minimum through
 * SetPosition and the maximum through SetDirection. After Configure the corners live only in this
 * controller, so each key press builds on them rather than on the target's current box. The copy
 * key formats both corners for the clipboard, with or without a target.
 */
#include "Orrel/Dag/TransformController/SensorTransformController.h"

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/TransformController/PlacementText.h"

#include "Core/Debug/Log.h"
#include "Core/Gui/Clipboard.h"
#include "Core/Io/Keyboard.h"
#include "Core/Math/Box.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <iterator>

namespace Vl::Orrel::Dag::TransformControllers {

namespace {

using Vector3 = Vl::Core::Math::Vector3<float>;

enum Corner { Minimum, Maximum };

// A held key moves one corner by sign x d on one axis (0 x, 1 y, 2 z).
struct CornerKey {
    int code;
    Corner corner;
    int axis;
    float sign;
};

// Each held key changes its corner and sends it at once, so holding 20 and 40 together issues one
// SetPosition and one SetDirection in the same update.
constexpr CornerKey CornerKeys[] = {
    {20, Minimum, 2, +1.0f}, {19, Minimum, 2, -1.0f}, {34, Minimum, 0, -1.0f},
    {21, Minimum, 0, +1.0f}, {38, Minimum, 1, +1.0f}, {33, Minimum, 1, -1.0f},
    {40, Maximum, 2, +1.0f}, {23, Maximum, 2, -1.0f}, {22, Maximum, 0, -1.0f},
    {25, Maximum, 0, +1.0f}, {35, Maximum, 1, +1.0f}, {36, Maximum, 1, -1.0f},
};
static_assert(std::size(CornerKeys) == 12, "two corners, three axes, two directions");

constexpr int KeyCopy = 79;
// The box of the target's last computation (a sensor answers its own box).
constexpr int BoundsOfLastComputation = 3;

// The keyboard the sensor transform controllers read.
const Vl::Core::Io::Keyboard sKeyboard;

// Maps axis 0, 1 and 2 to x, y and z; any other value falls through to z.
float& Component(Vector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

// Maps the configuration keys Target and Speed onto mTargetId and mSpeed, and declares
// ITransformController.
class SensorTransformController::SensorTransformControllerType
    : public Vl::Core::Reflection::ClassType<SensorTransformController, Vl::Core::Engine::Actor> {
public:
    SensorTransformControllerType()
    {
        AddProperty("Target", &SensorTransformController::mTargetId);
        AddProperty("Speed", &SensorTransformController::mSpeed);
        AddInterface<ITransformController>();
    }
};

SensorTransformController::SensorTransformControllerType
    SensorTransformController::sSensorTransformControllerType;

const Vl::Core::Reflection::IType& SensorTransformController::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType()
                        : sSensorTransformControllerType;
}

SensorTransformController::SensorTransformController() = default;

SensorTransformController::~SensorTransformController() = default;

void SensorTransformController::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk,
                                          bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload the target and the corners are kept as they are.
    if (reload || mTargetId.IsNull()) {
        return;
    }
    boost::intrusive_ptr<IDrawable> drawable =
        Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(Vl::Core::Engine::FindActor(mTargetId));
    if (!drawable) {
        return;
    }
    VL_LOG(1, "Set target for sensortransformcontroller");
    mTarget = drawable;
    // The bounds are asked for with a default-constructed matrix, and both corners are copied out
    // at once because only a reference is returned.
    const Vl::Core::Math::Box<float>& box =
        mTarget->GetBounds(BoundsOfLastComputation, Vl::Core::Math::Matrix4x4<float>());
    mMinimum = box.min;
    mMaximum = box.max;
}

void SensorTransformController::Update(float seconds)
{
    Actor::Update(seconds);
    // For example, 0.02 s at speed 2 moves a corner by 0.04 units per held key.
    const float d = seconds * mSpeed;
    for (const CornerKey& key : CornerKeys) {
        if (!mTarget || !sKeyboard.IsDown(key.code)) {
            continue;
        }
        if (key.corner == Minimum) {
            Component(mMinimum, key.axis) += key.sign * d;
            // The whole minimum corner is sent, even though only one component changed.
            mTarget->SetPosition(mMinimum);
        } else {
            Component(mMaximum, key.axis) += key.sign * d;
            mTarget->SetDirection(mMaximum);
        }
    }
    // Copying works without a target, and before Configure it writes the default corners.
    if (sKeyboard.IsDown(KeyCopy)) {
        Vl::Core::Gui::CopyToClipboard(VectorElement("Min", mMinimum) + "\n" +
                                       VectorElement("Max", mMaximum));
    }
}

// The corners stay as read from the previous target.
void SensorTransformController::SetTarget(boost::intrusive_ptr<IDrawable>& target)
{
    mTarget = target;
}

boost::intrusive_ptr<IDrawable>& SensorTransformController::GetTarget()
{
    return mTarget;
}

} // namespace Vl::Orrel::Dag::TransformControllers
