#pragma once
// Moves a drawable along the three axes from the keyboard and copies its placement to the
// clipboard as configuration elements, so an object can be placed by hand.

#include "Orrel/Dag/ITransformController.h"
#include "Orrel/Dag/TransformController/ControllerSpeed.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Dag::TransformControllers {

// Configuration keys: "Target" (actor whose IDrawable is moved; "Null" for none), "Speed"
// (units per second, DefaultSpeed when not given).
//
// Configure keeps a copy of the target's transform (the kept matrix; the identity before a
// target is bound); for a camera, whose transform is its view matrix, its pose in the world. Each update, for every held key in this order, with d = seconds x speed:
//   31 (P) z + d, 30 (O) z - d, 27 (L) y + d, 26 (K) y - d, 28 (M) x + d, 29 (N) x - d
// the kept matrix's translation moves and the target's SetTransform receives the kept matrix.
// Key 79 (Insert), with or without a target, puts on the clipboard
//   "<Position>x;y;z</Position>\n<Scale>sx;sy;sz</Scale>"
// of the kept matrix's translation and row lengths.
//
// Messages: "AddPosition" and "SetPosition" (Vector3<float>) change the controller's position
// and pass it to the target's SetPosition; the kept matrix stays as it is.
class VL_DAG_API MeshTransformController : public ITransformController,
                                           public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(MeshTransformController)

    MeshTransformController();
    ~MeshTransformController() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure, then (reload false, "Target" not "Null"): the "Target" actor's
    // IDrawable becomes the target (logs "Set target for transformcontroller") and its transform
    // the kept matrix. No such actor or no IDrawable: no target, no message.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void Update(float seconds) override;
    void InitializeMessageMap() override;

    // --- ITransformController
    // Replaces the target; the kept matrix stays (only Configure copies the target's transform).
    void SetTarget(boost::intrusive_ptr<IDrawable>& target) override;
    boost::intrusive_ptr<IDrawable>& GetTarget() override;

    // --- State for tests.
    float GetSpeed() const { return mSpeed; }
    const Vl::Core::Math::Matrix4x4<float>& GetKeptMatrix() const { return mKept; }
    const Vl::Core::Math::Vector3<float>& GetControllerPosition() const { return mPosition; }

private:
    void OnAddPosition(const Vl::Core::Engine::Identifier& sender, boost::any& value);
    void OnSetPosition(const Vl::Core::Engine::Identifier& sender, boost::any& value);
    void PlaceTarget();
    void CopyToClipboard() const;

    Vl::Core::Engine::Identifier mTargetId;
    float mSpeed = DefaultSpeed;
    boost::intrusive_ptr<IDrawable> mTarget;
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Matrix4x4<float> mKept;
};

} // namespace Vl::Orrel::Dag::TransformControllers
