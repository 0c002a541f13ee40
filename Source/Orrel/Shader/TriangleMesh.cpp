/*
 * Fills a TriangleMesh from a variable set, validating the triangle list against the position
 * count before recording both counts.
 */
#include "Orrel/Shader/TriangleMesh.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/ValidateIndices.h"
#include "Orrel/Shader/VariableSet.h"

#include <algorithm>

namespace Vl::Orrel::Shader {

bool FindTriangleMesh(const VariableSet& set, TriangleMesh& mesh)
{
    mesh.positions =
        FindVariableOf<Vl::Core::Math::Vector3<float>>(set, VertexPositionDesc().Name);
    mesh.triangles = FindVariableOf<unsigned int>(set, TriangleListDesc().Name);
    if (!mesh.positions || !mesh.triangles) {
        return false;
    }
    // A negative Size counts as 0 vertices; an index equal to this count is refused by the
    // validation.
    mesh.vertexCount = std::size_t(std::max(mesh.positions->GetSize(), 0));
    ValidateTriangleList(*mesh.triangles, mesh.vertexCount);
    // The division is exact, because the validation has already refused a size not divisible by 3.
    mesh.triangleCount = std::size_t(std::max(mesh.triangles->GetSize(), 0)) / 3;
    return true;
}

} // namespace Vl::Orrel::Shader
