/*
 * Binds a drawable from configuration, then on each update moves a copy of its transform by the
 * held keys and writes that copy back; the copy key formats position and scale for the clipboard.
 * Configure fills mKept once. Update changes only mKept's translation elements and mirrors them
 * into mPosition before each SetTransform. The AddPosition and SetPosition messages change
 * mPosition and call the target's SetPosition without touching mKept, so the next key move
 * replaces a message's position with mKept's translation.
 */
#include "Orrel/Dag/TransformController/MeshTransformController.h"

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Camera.h"
#include "Orrel/Dag/TransformController/PlacementText.h"

#include "Core/Debug/Log.h"
#include "Core/Gui/Clipboard.h"
#include "Core/Io/Keyboard.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <iterator>

namespace Vl::Orrel::Dag::TransformControllers {

namespace {

using Vector3 = Vl::Core::Math::Vector3<float>;

// A held key moves the kept matrix's translation by sign x d on one axis (0 x, 1 y, 2 z).
struct AxisKey {
    int code;
    int axis;
    float sign;
};

// Each held key acts in turn, so opposite keys cancel: 31 and 30 held together with d = 0.5 give
// +0.5 and then -0.5, a net move of zero, yet SetTransform is still called twice.
constexpr AxisKey AxisKeys[] = {
    {31, 2, +1.0f}, {30, 2, -1.0f}, {27, 1, +1.0f},
    {26, 1, -1.0f}, {28, 0, +1.0f}, {29, 0, -1.0f},
};
static_assert(std::size(AxisKeys) == 6, "one key per direction of each axis");

constexpr int KeyCopy = 79;
// Update and the copy key read x, y and z as three consecutive floats starting at Data() + 12.
constexpr int TranslationRow = 12; // elements 12, 13, 14

// The keyboard the mesh transform controllers read.
const Vl::Core::Io::Keyboard sKeyboard;

} // namespace

// Maps the configuration keys Target and Speed onto mTargetId and mSpeed, and declares
// ITransformController so that queries for that interface find this actor.
class MeshTransformController::MeshTransformControllerType
    : public Vl::Core::Reflection::ClassType<MeshTransformController, Vl::Core::Engine::Actor> {
public:
    MeshTransformControllerType()
    {
        AddProperty("Target", &MeshTransformController::mTargetId);
        AddProperty("Speed", &MeshTransformController::mSpeed);
        AddInterface<ITransformController>();
    }
};

MeshTransformController::MeshTransformControllerType
    MeshTransformController::sMeshTransformControllerType;

// A scripted instance reports the script wrapper's type instead of the static class type.
const Vl::Core::Reflection::IType& MeshTransformController::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType()
                        : sMeshTransformControllerType;
}

MeshTransformController::MeshTransformController() = default;

MeshTransformController::~MeshTransformController() = default;

void MeshTransformController::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk,
                                        bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload the target and the kept matrix are left as they are, so a reload never re-reads
    // the target's transform.
    if (reload || mTargetId.IsNull()) {
        return;
    }
    boost::intrusive_ptr<IDrawable> drawable =
        Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(Vl::Core::Engine::FindActor(mTargetId));
    // A missing actor, or one without IDrawable, leaves the previous target and kept matrix
    // unchanged.
    if (!drawable) {
        return;
    }
    VL_LOG(1, "Set target for transformcontroller");
    mTarget = drawable;
    // A camera answers its view matrix as its transform; what is moved is its pose in the world.
    if (auto* camera = dynamic_cast<Leafs::Camera*>(drawable.get())) {
        mKept = camera->GetWorldPose();
    } else {
        mKept = mTarget->GetTransform();
    }
}

void MeshTransformController::Update(float seconds)
{
    Actor::Update(seconds);
    // d is the distance per key for this frame; for example, 0.016 s at speed 5 gives 0.08 units.
    const float d = seconds * mSpeed;
    for (const AxisKey& key : AxisKeys) {
        // Without a target no key moves anything, but the copy key below still works.
        if (!mTarget || !sKeyboard.IsDown(key.code)) {
            continue;
        }
        // The move starts from the kept matrix, whatever the messages did to the position.
        float* translation = mKept.Data() + TranslationRow;
        translation[key.axis] += key.sign * d;
        // mPosition is refreshed from the kept translation, so a later AddPosition builds on the
        // key-moved position.
        mPosition = Vector3(translation[0], translation[1], translation[2]);
        // Called once per held key, so two held keys send two transforms in one update, and the
        // second carries both moves.
        mTarget->SetTransform(mKept);
    }
    // The copy is taken on every update while the key is held. mPosition is first reset to the
    // kept translation, which discards any position set by a message.
    if (sKeyboard.IsDown(KeyCopy)) {
        const float* translation = mKept.Data() + TranslationRow;
        mPosition = Vector3(translation[0], translation[1], translation[2]);
        CopyToClipboard();
    }
}

void MeshTransformController::InitializeMessageMap()
{
    using Vl::Core::Engine::Identifier;
    // Both handlers expect a Vector3<float> payload in the boost::any.
    AddMessageHandler<Vector3>("AddPosition", [this](const Identifier& sender, boost::any& value) {
        OnAddPosition(sender, value);
    });
    AddMessageHandler<Vector3>("SetPosition", [this](const Identifier& sender, boost::any& value) {
        OnSetPosition(sender, value);
    });
    Actor::InitializeMessageMap();
}

// mKept is not refreshed, so the next key press applies the old target's kept transform to the new
// target.
void MeshTransformController::SetTarget(boost::intrusive_ptr<IDrawable>& target)
{
    mTarget = target;
}

boost::intrusive_ptr<IDrawable>& MeshTransformController::GetTarget()
{
    return mTarget;
}

void MeshTransformController::OnAddPosition(const Vl::Core::Engine::Identifier&,
                                            boost::any& value)
{
    // The move is relative to mPosition, which holds either the last message's result or the last
    // key-moved translation.
    mPosition += boost::any_cast<const Vector3&>(value);
    PlaceTarget();
}

void MeshTransformController::OnSetPosition(const Vl::Core::Engine::Identifier&,
                                            boost::any& value)
{
    mPosition = boost::any_cast<const Vector3&>(value);
    PlaceTarget();
}

// Without a target the position is only stored in mPosition.
void MeshTransformController::PlaceTarget()
{
    if (mTarget) {
        mTarget->SetPosition(mPosition);
    }
}

void MeshTransformController::CopyToClipboard() const
{
    // Scale comes from mKept, which messages never change; the position line uses mPosition, which
    // Update has just refreshed from mKept.
    Vl::Core::Gui::CopyToClipboard(VectorElement("Position", mPosition) + "\n" +
                                   VectorElement("Scale", mKept.GetScale()));
}

} // namespace Vl::Orrel::Dag::TransformControllers
