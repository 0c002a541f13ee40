#include "Orrel/Shader/ShaderUtility.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Shader/SetVariableValue.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Math/Frustum.h"
#include "Core/Math/Vector4.h"
#include "Core/Time/Clock.h"
#include "Core/Time/Random.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace Vl::Orrel::Shader {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;
using Vector4 = Vl::Core::Math::Vector4<float>;

Matrix Transposed(const Matrix& m)
{
    Matrix t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            t(r, c) = m(c, r);
        }
    }
    return t;
}

Matrix InverseAffine(Matrix m)
{
    m.Inverse(true);
    return m;
}

Vector4 Point(const Vector3& v)
{
    return {v.x, v.y, v.z, 1.0f};
}

// A world direction carried into the object space of world matrix w: the row vector (v, 0)
// times the inverse of w. Right for every affine w, non-uniform scale included, where the
// transpose would only serve rotations and uniform scale. The facing test of a normal n in
// object space against it equals the world test, since the world normal is n times the
// inverse transposed. Not normalised.
Vector3 ObjectSpaceDirection(const Vector3& v, const Matrix& w)
{
    const Matrix inverse = InverseAffine(w);
    return {v.x * inverse(0, 0) + v.y * inverse(1, 0) + v.z * inverse(2, 0),
            v.x * inverse(0, 1) + v.y * inverse(1, 1) + v.z * inverse(2, 1),
            v.x * inverse(0, 2) + v.y * inverse(1, 2) + v.z * inverse(2, 2)};
}

} // namespace

// The identity for a set without a world matrix: callers run GenerateMatrices first, so this
// only guards against misuse.
Matrix WorldMatrixOf(VariableSet& set)
{
    static const std::string name = WorldMatrixDesc().Name;
    for (const auto& variable : set.GetVariables()) {
        if (variable->GetDescription().Name != name) {
            continue;
        }
        const auto* typed = dynamic_cast<const Variable<Matrix>*>(variable.get());
        if (typed != nullptr && typed->GetSize() > 0) {
            return typed->GetElements()[0];
        }
        return Matrix();
    }
    return Matrix();
}

namespace {

// The descriptions of one indexed light name, made once per index so that refilling a set
// allocates nothing.
struct LightDescs {
    VariableDesc position, direction, directionI, positionObj, directionObj, directionIObj,
        matrix, colour;
};

const LightDescs& LightDescsOf(int index)
{
    static std::vector<std::unique_ptr<LightDescs>> cache;
    while (cache.size() <= std::size_t(index)) {
        const int i = int(cache.size());
        cache.push_back(std::make_unique<LightDescs>(LightDescs{
            LightPositionDesc(i), LightDirectionDesc(i), LightDirectionIDesc(i),
            LightPositionObjSpaceDesc(i), LightDirectionObjSpaceDesc(i),
            LightDirectionIObjSpaceDesc(i), LightMatrixDesc(i), LightColorDesc(i)}));
    }
    return *cache[std::size_t(index)];
}

Matrix LightProjection()
{
    Vl::Core::Math::Frustum<float> frustum;
    frustum.SetPerspective(LightNearPlane, LightFarPlane, LightFieldOfView, Matrix(), 1, 1);
    return frustum.projection;
}

// Clip space (-1..1 in x and y) to half that range; no translation.
Matrix LightBias()
{
    Matrix bias;
    bias(0, 0) = 0.5f;
    bias(1, 1) = 0.5f;
    bias(2, 2) = 0.5f;
    return bias;
}

} // namespace

void GenerateMatrices(const Matrix& world, const Matrix& view, const Matrix& projection,
                      const Matrix& infiniteProjection, boost::shared_ptr<VariableSet>& set)
{
    static const VariableDesc worldScaleI = WorldScaleMatrixIDesc();
    static const VariableDesc worldD = WorldMatrixDesc();
    static const VariableDesc viewD = ViewMatrixDesc();
    static const VariableDesc projectionD = ProjectionMatrixDesc();
    static const VariableDesc worldViewD = WorldViewMatrixDesc();
    static const VariableDesc viewProjectionD = ViewProjectionMatrixDesc();
    static const VariableDesc worldViewProjectionD = WorldViewProjectionMatrixDesc();
    static const VariableDesc worldViewProjectionInfD = WorldViewProjectionInfMatrixDesc();
    static const VariableDesc worldITD = WorldMatrixITDesc();
    static const VariableDesc viewTD = ViewMatrixTDesc();
    static const VariableDesc worldViewITD = WorldViewMatrixITDesc();
    static const VariableDesc timeD = SystemTimeDesc();
    static const VariableDesc time01D = SystemTime01Desc();
    static const VariableDesc randomD = RandomValueDesc();

    const Vector3 scale = world.GetScale();
    Matrix scaleI;
    scaleI(0, 0) = 1.0f / scale.x;
    scaleI(1, 1) = 1.0f / scale.y;
    scaleI(2, 2) = 1.0f / scale.z;
    SetVariableValue(worldScaleI, scaleI, set);
    SetVariableValue(worldD, world, set);
    SetVariableValue(viewD, view, set);
    SetVariableValue(projectionD, projection, set);
    const Matrix worldView = world * view;
    SetVariableValue(worldViewD, worldView, set);
    const Matrix viewProjection = view * projection;
    SetVariableValue(viewProjectionD, viewProjection, set);
    SetVariableValue(worldViewProjectionD, world * viewProjection, set);
    SetVariableValue(worldViewProjectionInfD, worldView * infiniteProjection, set);
    SetVariableValue(worldITD, Transposed(InverseAffine(world)), set);
    SetVariableValue(viewTD, Transposed(view), set);
    SetVariableValue(worldViewITD, Transposed(InverseAffine(worldView)), set);

    const std::uint32_t ticks = Vl::Core::Time::GetTickCount();
    const float seconds = float(ticks) * 0.001f;
    SetVariableValue(timeD, seconds, set);
    SetVariableValue(time01D, seconds - std::floor(seconds), set);

    // Seeded again on every call, so all objects of one second share the value.
    Vl::Core::Time::SeedRandom(static_cast<unsigned int>(Vl::Core::Time::GetCalendarTime()));
    const float random =
        float(Vl::Core::Time::Random()) * (1.0f / float(Vl::Core::Time::RandomMax));
    SetVariableValue(randomD, random, set);
}

void GenerateCamera(const boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& /*drawable*/,
                    boost::shared_ptr<VariableSet>& set)
{
    static const VariableDesc positionD = CameraPositionDesc();
    static const VariableDesc directionD = CameraDirectionDesc();
    static const VariableDesc directionID = CameraDirectionIDesc();
    static const VariableDesc positionObjD = CameraPositionObjSpaceDesc();
    static const VariableDesc directionObjD = CameraDirectionObjSpaceDesc();
    static const VariableDesc directionIObjD = CameraDirectionIObjSpaceDesc();

    if (!camera) {
        return;
    }
    const Vector3 p = camera->GetPosition();
    const Vector3 d = camera->GetDirection();
    const Matrix w = WorldMatrixOf(*set);

    SetVariableValue(positionD, Point(p), set);
    SetVariableValue(directionD, Point(d), set);
    SetVariableValue(directionID, Point(-d), set);
    SetVariableValue(positionObjD, Point(Vl::Core::Math::TransformPoint(p, InverseAffine(w))), set);
    SetVariableValue(directionObjD, Point(ObjectSpaceDirection(d, w)), set);
    SetVariableValue(directionIObjD, Point(ObjectSpaceDirection(-d, w)), set);
}

Matrix LightViewToTexture(Vl::Orrel::Dag::IDrawable& light)
{
    static const Matrix projection = LightProjection();
    static const Matrix bias = LightBias();
    return InverseAffine(light.GetTransform()) * projection * bias;
}

void GenerateLights(const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>>& lights,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                    const boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& /*camera*/,
                    boost::shared_ptr<VariableSet>& set)
{
    for (std::size_t i = 0; i < lights.size(); ++i) {
        Vl::Orrel::Dag::IDrawable* light = lights[i].get();
        if (light == nullptr) {
            continue;
        }
        const LightDescs& descs = LightDescsOf(int(i));
        const Vector3 p = light->GetPosition();
        const Vector3 d = light->GetDirection();
        const Matrix w = WorldMatrixOf(*set);

        SetVariableValue(descs.position, Point(p), set);
        SetVariableValue(descs.direction, Point(d), set);
        SetVariableValue(descs.directionI, Point(-d), set);
        SetVariableValue(descs.positionObj,
                         Point(Vl::Core::Math::TransformPoint(p, InverseAffine(w))), set);
        SetVariableValue(descs.directionObj, Point(ObjectSpaceDirection(d, w)), set);
        SetVariableValue(descs.directionIObj, Point(ObjectSpaceDirection(-d, w)), set);

        // Object space -> world (the drawable's own transform) -> light view -> light clip space
        // -> texture range.
        const Matrix objectToWorld = drawable ? drawable->GetTransform() : Matrix();
        const Matrix lightMatrix = objectToWorld * LightViewToTexture(*light);
        SetVariableValue(descs.matrix, lightMatrix, set);

        if (auto* leaf = dynamic_cast<Vl::Orrel::Dag::Leafs::Light*>(light)) {
            SetVariableValue(descs.colour, leaf->GetColor(), set);
        }
    }
}

} // namespace Vl::Orrel::Shader
