/*
 * Generates grass blades over a mesh's triangles into a new variable set. Each triangle gets
 * density blades spread evenly around its centroid in the triangle's plane, starting at a random
 * angle. Each blade is a vertical quad of four vertices (position, texture coordinate, and weights
 * packing the blade normal and a height lift) with six indices. Missing or mistyped mesh
 * variables, sizes beyond int, the device's vertex limit and out-of-range mesh indices all throw,
 * some before any blade is written.
 */
#include "Orrel/Shader/Shaders/GrassGeometry.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Matrix4x4.h"

#include <boost/make_shared.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Vl::Orrel::Shader::Shaders {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;

namespace {

// The offset range is the width times this, truncated: a width of 12 gives 2, so blades stand 1 or
// 2 units from the centre.
constexpr float OffsetRangeFactor = 0.16666667f; // a sixth of the blade width
constexpr float OneThird = 0.33333334f;
// Multiplies pi by 1/180, turning whole degrees into radians for FromAxisAngle.
constexpr float DegreesToRadians = 3.1415927f * 0.0055555557f;
// random() % 361 yields 0 to 360 for a non-negative random value.
constexpr int StartAngleRange = 361; // whole degrees 0 to 360

template <class T>
const Variable<T>& RequireVariable(const VariableSet& mesh, const std::string& name)
{
    // An absent variable or one of another element type both fail the cast, since dynamic_cast of
    // a null pointer yields null.
    const boost::intrusive_ptr<IVariable> variable = mesh.GetVariable(name);
    const auto* typed = dynamic_cast<const Variable<T>*>(variable.get());
    if (typed == nullptr) {
        VL_THROW("Grass needs the mesh variable \"" + name + "\" of its standard element type.");
    }
    return *typed;
}

// The description is taken by value, so setting Size never changes the caller's description.
template <class T>
boost::intrusive_ptr<Variable<T>> MakeVariable(VariableDesc desc, int size)
{
    desc.Size = size;
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(desc);
    return variable;
}

} // namespace

boost::shared_ptr<VariableSet> GenerateGrass(const VariableSet& mesh, const GrassSettings& settings,
                                             const std::function<int()>& random,
                                             int maximumVertices)
{
    const auto& positions = RequireVariable<Vector3<float>>(mesh, "VertexPosition");
    const auto& indices = RequireVariable<unsigned int>(mesh, "TriangleList");
    auto grass = boost::make_shared<VariableSet>();

    // Trailing indices that do not complete a triangle are ignored: 7 indices give 2 triangles.
    const std::int64_t triangles = indices.GetSize() / 3;
    // A negative height hangs the blades below their feet. A height of 0, or a height or width
    // that is no finite number, makes no blades rather than flat or undefined ones.
    const bool shaped = settings.height != 0.0f && std::isfinite(settings.height) &&
                        std::isfinite(settings.size);
    // 64-bit so that triangles times density cannot overflow: 1000 triangles at density 3 give
    // 3000 blades.
    const std::int64_t blades = settings.density > 0 && shaped ? triangles * settings.density : 0;
    // Zero density, an unshaped blade or no triangles returns the empty set with no variables.
    if (blades == 0) {
        return grass;
    }
    // Six indices per blade must fit the variables' int sizes.
    if (blades > std::numeric_limits<int>::max() / 6) {
        VL_THROW("Grass of " + std::to_string(blades) + " blades is more than one buffer holds.");
    }
    // 3000 blades need 12000 vertices, four per blade, checked against the device's limit.
    if (blades * 4 > maximumVertices) {
        VL_THROW("Grass of " + std::to_string(blades) + " blades needs " +
                 std::to_string(blades * 4) + " vertices; the device takes " +
                 std::to_string(maximumVertices) + " in one buffer.");
    }
    const int vertexCount = static_cast<int>(blades * 4);
    const int indexCount = static_cast<int>(blades * 6);

    // Every output variable is sized before it is filled, so the writes below stay within
    // vertexCount and indexCount.
    auto position = MakeVariable<Vector3<float>>(VertexPositionDesc(), vertexCount);
    auto texCoord = MakeVariable<Vector2<float>>(VertexTexCoordDesc(0), vertexCount);
    auto weights = MakeVariable<Vector4<float>>(VertexWeightsDesc(), vertexCount);
    auto list = MakeVariable<unsigned int>(TriangleListDesc(), indexCount);
    grass->Add(position);
    grass->Add(texCoord);
    grass->Add(weights);
    grass->Add(list);

    const Vector3<float>* p = positions.GetElements();
    const unsigned int* triangle = indices.GetElements();
    // Unsigned, so the index checks below compare like with like.
    const auto pointCount = static_cast<unsigned int>(positions.GetSize());
    Vector3<float>* outPosition = position->GetElements();
    Vector2<float>* outTexCoord = texCoord->GetElements();
    Vector4<float>* outWeights = weights->GetElements();
    unsigned int* outIndex = list->GetElements();

    const float height = settings.height;
    // Clamped before the conversion: a width beyond the int range has no int offset range.
    const float offsetLimit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    // Clamping before the cast keeps a huge or negative width within int range; a negative width
    // gives a negative range.
    const int offsetRange =
        static_cast<int>(std::clamp(settings.size * OffsetRangeFactor, -offsetLimit, offsetLimit));
    const float halfWidth = settings.size * 0.5f;
    // The lift is along y only, so blades stand along y whatever the triangle's slope.
    const Vector3<float> up(0.0f, height, 0.0f);
    // The running index of the first vertex of the current blade.
    unsigned int b = 0;

    for (std::int64_t t = 0; t < triangles; ++t, triangle += 3) {
        // Checked before reading the corners, so a bad index throws instead of reading past the
        // positions.
        if (triangle[0] >= pointCount || triangle[1] >= pointCount || triangle[2] >= pointCount) {
            VL_THROW("Grass mesh triangle " + std::to_string(t) + " names a vertex beyond its " +
                     std::to_string(pointCount) + " positions.");
        }
        const Vector3<float>& a = p[triangle[0]];
        const Vector3<float>& bCorner = p[triangle[1]];
        const Vector3<float>& c = p[triangle[2]];
        // Not const: it is normalized inside the loop and then rotated for every blade.
        Vector3<float> e1 = bCorner - a;
        const Vector3<float> e2 = c - a;
        Vector3<float> normal = Cross(e1, e2);
        normal.Normalize();
        const Vector3<float> centre = (a + bCorner + c) * OneThird;
        // One random start per triangle, shared by all of that triangle's blades.
        const int start = random() % StartAngleRange;

        for (int k = 0; k < settings.density; ++k) {
            // 360LL keeps 360 times k from overflowing; density 4 with start 10 gives 10, 100, 190
            // and 280 degrees.
            const int degrees = static_cast<int>((360LL * k) / settings.density) + start;
            Matrix4x4<float> rotation;
            // Rotates about the triangle's normal, so the edge direction turns within the
            // triangle's plane.
            rotation.FromAxisAngle(static_cast<float>(degrees) * DegreesToRadians, normal);
            // Normalizing again after the first blade leaves e1 unchanged, since it is already
            // unit length.
            e1.Normalize();
            Vector3<float> v = Vl::Core::Math::TransformPoint(e1, rotation);
            v.Normalize();

            // Without an offset range every blade stands at distance 1 (no remainder by zero).
            const int distance = offsetRange > 0 ? random() % offsetRange + 1 : 1;
            // The blade's foot centre lies along the rotated direction, distance units from the
            // centroid.
            const Vector3<float> base = centre + v * static_cast<float>(distance);
            // Scaled to half the width, so left and right sit a full width apart.
            v *= halfWidth;
            const Vector3<float> right = base + v;
            const Vector3<float> left = base - v;
            const Vector3<float> topRight = right + up;
            const Vector3<float> topLeft = left + up;
            // The normal comes from the bottom edge and the right edge of the quad.
            Vector3<float> bladeNormal = Cross(left - right, topRight - right);
            bladeNormal.Normalize();

            const Vector3<float> corners[4] = {right, left, topRight, topLeft};
            // Texture v runs from 1 at the feet to 0 at the tips, and u from 1 on the right to 0
            // on the left.
            const Vector2<float> uv[4] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
            // The fourth weight component is 0 at the feet and the height at the tips.
            const float lift[4] = {0.0f, 0.0f, height, height};
            for (int i = 0; i < 4; ++i) {
                outPosition[b + i] = corners[i];
                outTexCoord[b + i] = uv[i];
                outWeights[b + i] =
                    Vector4<float>(bladeNormal.x, bladeNormal.y, bladeNormal.z, lift[i]);
            }
            // Two triangles share the left-to-topRight diagonal: for b = 4 the indices are 4, 5,
            // 6, 5, 6, 7.
            const unsigned int order[6] = {b, b + 1, b + 2, b + 1, b + 2, b + 3};
            for (unsigned int index : order) {
                *outIndex++ = index;
            }
            // After the last blade, b equals vertexCount, so every index written is below it.
            b += 4;
        }
    }
    // The set holds the four filled variables here, or none when no blades were made.
    return grass;
}

} // namespace Vl::Orrel::Shader::Shaders
