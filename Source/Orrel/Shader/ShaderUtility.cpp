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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

bool IsFinite(const Matrix& m)
{
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m.Data()[i])) {
            return false;
        }
    }
    return true;
}

// Eigenvalues (d) and eigenvectors (the columns of v) of the symmetric matrix s, by Jacobi
// rotations; s is used up.
void SymmetricEigen(double s[3][3], double d[3], double v[3][3])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            v[r][c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = s[0][1] * s[0][1] + s[0][2] * s[0][2] + s[1][2] * s[1][2];
        const double diagonal = s[0][0] * s[0][0] + s[1][1] * s[1][1] + s[2][2] * s[2][2];
        if (off <= 1e-30 * diagonal || off == 0.0) {
            break;
        }
        for (const auto& [p, q] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
            if (s[p][q] == 0.0) {
                continue;
            }
            const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
            const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double sn = t * c;
            for (int k = 0; k < 3; ++k) {
                const double kp = s[k][p], kq = s[k][q];
                s[k][p] = c * kp - sn * kq;
                s[k][q] = sn * kp + c * kq;
            }
            for (int k = 0; k < 3; ++k) {
                const double pk = s[p][k], qk = s[q][k];
                s[p][k] = c * pk - sn * qk;
                s[q][k] = sn * pk + c * qk;
            }
            for (int k = 0; k < 3; ++k) {
                const double kp = v[k][p], kq = v[k][q];
                v[k][p] = c * kp - sn * kq;
                v[k][q] = sn * kp + c * kq;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        d[i] = s[i][i];
    }
}

using Column = std::array<double, 3>;

Column Cross(const Column& a, const Column& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Determinant(const Column& a, const Column& b, const Column& c)
{
    const Column ab = Cross(a, b);
    return ab[0] * c[0] + ab[1] * c[1] + ab[2] * c[2];
}

// The affine inverse of a world matrix whose 3x3 part is singular (an object flattened by a zero
// scale): the inverse of the nearest matrix whose singular values are at least a millionth of
// the largest, that is of the object made that thin instead of flat, with the orientation of
// the original (or not mirrored, for a determinant of 0). Values in object space then come out
// as for that thin object: large along the flattened axis but finite.
Matrix NearestInverseAffine(const Matrix& w)
{
    double b[3][3];
    double normal[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            b[r][c] = w(r, c);
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            normal[r][c] = b[0][r] * b[0][c] + b[1][r] * b[1][c] + b[2][r] * b[2][c];
        }
    }
    double lambda[3];
    double eigen[3][3];
    SymmetricEigen(normal, lambda, eigen);
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&lambda](int i, int j) { return lambda[i] > lambda[j]; });

    // b = U S V^T: v the eigenvectors of b^T b, largest first, u = b v / sigma where sigma is
    // large enough to divide by; the other u complete a right-handed basis.
    Column v[3], u[3];
    double sigma[3];
    for (int i = 0; i < 3; ++i) {
        sigma[i] = std::sqrt(std::max(lambda[order[i]], 0.0));
        v[i] = {eigen[0][order[i]], eigen[1][order[i]], eigen[2][order[i]]};
    }
    const double least = sigma[0] > 0.0 ? sigma[0] * 1e-6 : 1e-6;
    int kept = 0;
    while (kept < 3 && sigma[kept] >= least) {
        const Column& vi = v[kept];
        for (int r = 0; r < 3; ++r) {
            u[kept][r] = (b[r][0] * vi[0] + b[r][1] * vi[1] + b[r][2] * vi[2]) / sigma[kept];
        }
        ++kept;
    }
    if (kept == 0) {
        u[0] = v[0];
        u[1] = v[1];
        u[2] = v[2];
    } else if (kept < 3) {
        if (kept == 1) {
            const Column& a = u[0];
            const int smallest = std::fabs(a[0]) <= std::fabs(a[1]) && std::fabs(a[0]) <= std::fabs(a[2])
                                     ? 0
                                     : (std::fabs(a[1]) <= std::fabs(a[2]) ? 1 : 2);
            Column axis = {0.0, 0.0, 0.0};
            axis[std::size_t(smallest)] = 1.0;
            u[1] = Cross(a, axis);
            const double length =
                std::sqrt(u[1][0] * u[1][0] + u[1][1] * u[1][1] + u[1][2] * u[1][2]);
            for (double& x : u[1]) {
                x /= length;
            }
        }
        u[2] = Cross(u[0], u[1]);
        const double wanted = Determinant({b[0][0], b[1][0], b[2][0]}, {b[0][1], b[1][1], b[2][1]},
                                          {b[0][2], b[1][2], b[2][2]}) < 0.0 ? -1.0 : 1.0;
        if (Determinant(u[0], u[1], u[2]) * Determinant(v[0], v[1], v[2]) * wanted < 0.0) {
            for (double& x : u[2]) {
                x = -x;
            }
        }
    }
    // inverse = V S'^-1 U^T
    Matrix inverse;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) {
                sum += v[i][std::size_t(r)] * u[i][std::size_t(c)] / std::max(sigma[i], least);
            }
            inverse(r, c) = float(sum);
        }
    }
    const float tx = w(3, 0), ty = w(3, 1), tz = w(3, 2);
    for (int c = 0; c < 3; ++c) {
        inverse(3, c) = -(tx * inverse(0, c) + ty * inverse(1, c) + tz * inverse(2, c));
    }
    return inverse;
}

// The affine inverse; for a finite matrix that has none (a singular 3x3 part) the nearest one
// (above) rather than values that are not numbers.
Matrix InverseAffine(const Matrix& m)
{
    Matrix inverse = m;
    inverse.Inverse(true);
    if (IsFinite(inverse) || !IsFinite(m)) {
        return inverse;
    }
    return NearestInverseAffine(m);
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
