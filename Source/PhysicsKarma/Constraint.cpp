/*
 * Holds a constrained body's pose to a heading and a position box. Reflection exposes the five
 * limits, and Configure converts and checks the rotation ranges once. Apply then rebuilds each
 * pose into the reused mResult, using only the position limits.
 */
#include "PhysicsKarma/Constraint.h"

#include "Core/Debug/Exception.h"

#include <cfloat>
#include <cmath>

namespace Vl::PhysicsKarma {

namespace {

const char* const ReportFile = "PhysicsKarma\\Constraint";
constexpr float DegreesToRadians = 0.017453294f;

// With low above high the result is high; a NaN passes through unchanged, since both comparisons
// are false.
float Clamp(float v, float low, float high)
{
    if (v < low) {
        v = low;
    }
    if (v > high) {
        v = high;
    }
    return v;
}

} // namespace

class Constraint::ConstraintType
    : public Vl::Core::Reflection::ClassType<Constraint, Vl::Core::Engine::Actor> {
public:
    ConstraintType()
    {
        AddProperty("RotationX", &Constraint::mRotationX);
        AddProperty("RotationY", &Constraint::mRotationY);
        AddProperty("RotationZ", &Constraint::mRotationZ);
        AddProperty("PositionMin", &Constraint::mPositionMin);
        AddProperty("PositionMax", &Constraint::mPositionMax);
        AddInterface<Constraint>();
    }
};

Constraint::ConstraintType Constraint::sConstraintType;

const Vl::Core::Reflection::IType& Constraint::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sConstraintType;
}

Constraint::Constraint()
    : mPositionMin(-FLT_MAX, -FLT_MAX, -FLT_MAX), mPositionMax(FLT_MAX, FLT_MAX, FLT_MAX)
{
}

Constraint::~Constraint() = default;

void Constraint::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload nothing is converted again, so ranges already in radians are not scaled a second
    // time.
    if (reload) {
        return;
    }
    struct Range {
        Vl::Core::Math::Vector2<float>* range;
        const char* message;
        int line;
    };
    const Range ranges[] = {{&mRotationX, "EulerX-minimum is bigger than maximum!", 68},
                            {&mRotationY, "EulerY-minimum is bigger than maximum!", 73},
                            {&mRotationZ, "EulerZ-minimum is bigger than maximum!", 78}};
    // Each range is converted before its check, so the comparison is in radians; a throw leaves
    // the ranges before it already converted.
    for (const Range& r : ranges) {
        r.range->x *= DegreesToRadians;
        r.range->y *= DegreesToRadians;
        if (r.range->x > r.range->y) {
            throw Vl::Core::Debug::Exception(r.message, __PRETTY_FUNCTION__, ReportFile, r.line);
        }
    }
}

Vl::Core::Math::Matrix4x4<float>& Constraint::Apply(const Vl::Core::Math::Matrix4x4<float>& pose)
{
    // Copying first keeps the elements not rewritten below, such as m[3], m[7], m[11] and m[15].
    mResult = pose;
    float* m = mResult.Data();
    // Heading from the third column's x and z: for x 3, z 4 the length is 5, so fx 0.6, fz 0.8 and
    // the first column becomes (0.8, 0, -0.6). When both are zero the division is skipped.
    float fx = pose.Data()[8];
    float fz = pose.Data()[10];
    const float squared = fx * fx + fz * fz;
    if (squared != 0.0f) {
        const float length = std::sqrt(squared);
        fx /= length;
        fz /= length;
    }
    m[0] = fz;
    m[1] = 0.0f;
    m[2] = -fx;
    m[4] = 0.0f;
    m[5] = 1.0f;
    m[6] = 0.0f;
    m[8] = fx;
    m[9] = 0.0f;
    m[10] = fz;
    m[12] = Clamp(m[12], mPositionMin.x, mPositionMax.x);
    m[13] = Clamp(m[13], mPositionMin.y, mPositionMax.y);
    m[14] = Clamp(m[14], mPositionMin.z, mPositionMax.z);
    return mResult;
}

} // namespace Vl::PhysicsKarma
