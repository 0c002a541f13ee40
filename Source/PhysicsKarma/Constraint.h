#pragma once
// Limits a physics body's pose: the orientation is reduced to its heading (a turn about the
// vertical axis) and the position is clamped into a box.

#include "PhysicsKarma/Export.h"

#include "Core/Engine/Actor.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::PhysicsKarma {

// Configuration keys: "RotationX", "RotationY", "RotationZ" (minimum, maximum; degrees when set,
// radians after Configure; not used by Apply), "PositionMin", "PositionMax" (per-axis limits in
// the kit frame, that is with z negated: engine z 2..5 is "PositionMin".z -5, "PositionMax".z -2).
class VL_PHYSICS_API Constraint : public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(Constraint)

    Constraint();
    ~Constraint() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Converts the three ranges to radians; throws "EulerX-minimum is bigger than maximum!" (and
    // likewise Y, Z) for a range whose minimum exceeds its maximum.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The pose with its heading only and its position clamped; valid until the next call.
    Vl::Core::Math::Matrix4x4<float>& Apply(const Vl::Core::Math::Matrix4x4<float>& pose);
    // The position limits, in the kit frame.
    const Vl::Core::Math::Vector3<float>& GetPositionMin() const { return mPositionMin; }
    const Vl::Core::Math::Vector3<float>& GetPositionMax() const { return mPositionMax; }

private:
    Vl::Core::Math::Vector2<float> mRotationX{0.0f, 6.2831855f};
    Vl::Core::Math::Vector2<float> mRotationY{0.0f, 6.2831855f};
    Vl::Core::Math::Vector2<float> mRotationZ{0.0f, 6.2831855f};
    Vl::Core::Math::Vector3<float> mPositionMin;
    Vl::Core::Math::Vector3<float> mPositionMax;
    Vl::Core::Math::Matrix4x4<float> mResult;
};

} // namespace Vl::PhysicsKarma
