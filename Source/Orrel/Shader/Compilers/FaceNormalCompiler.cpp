/*
 * Computes one unit normal per triangle from the vertex positions and adds the normals to the
 * input set as "FaceNormalList". Process locates the position and triangle lists through
 * FindTriangleMesh, then runs FaceNormal once per triangle and writes the results in triangle
 * order.
 */
#include "Orrel/Shader/Compilers/FaceNormalCompiler.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/TriangleMesh.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include <algorithm>

using Vl::Core::Math::Vector3;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableDesc;
using Vl::Orrel::Shader::VariableSet;

FaceNormalCompiler::FaceNormalCompiler()
    : mInputs{Vl::Orrel::Shader::VertexPositionDesc(), Vl::Orrel::Shader::TriangleListDesc()},
      mOutputs{Vl::Orrel::Shader::FaceNormalListDesc()}
{
}

const Vl::Core::Reflection::IType& FaceNormalCompiler::GetType() const
{
    return sFaceNormalCompilerType;
}

const std::vector<VariableDesc>& FaceNormalCompiler::GetInputs() const
{
    return mInputs;
}

const std::vector<VariableDesc>& FaceNormalCompiler::GetOutputs() const
{
    return mOutputs;
}

Vector3<float> FaceNormalCompiler::FaceNormal(const Vector3<float>& p0, const Vector3<float>& p1,
                                              const Vector3<float>& p2)
{
    // The cross product of the two edges leaving p0 gives the normal; for example, p0 (0,0,0), p1
    // (1,0,0) and p2 (0,1,0) give (1,0,0) x (0,1,0) = (0,0,1), which is already unit length, so
    // swapping p1 and p2 flips it to (0,0,-1).
    Vector3<float> normal = Cross(p1 - p0, p2 - p0);
    normal.Normalize();
    return normal;
}

boost::shared_ptr<VariableSet> FaceNormalCompiler::Process(boost::shared_ptr<VariableSet>& set,
                                                           const std::vector<VariableDesc>&)
{
    namespace S = Vl::Orrel::Shader;
    // A null set is handed back as it is, since there is nothing to read or add to.
    if (!set) {
        return set;
    }
    S::TriangleMesh mesh;
    // When FindTriangleMesh answers false, the set is returned without a "FaceNormalList".
    if (!S::FindTriangleMesh(*set, mesh)) {
        return set;
    }
    const int triangleCount = int(mesh.triangleCount);
    const Vector3<float>* p = mesh.positions->GetElements();
    const unsigned int* index = mesh.triangles->GetElements();

    VariableDesc desc = S::FaceNormalListDesc();
    // The output holds exactly one normal per triangle, so its Size is the triangle count and not
    // the vertex count.
    desc.Size = triangleCount;
    boost::intrusive_ptr<Variable<Vector3<float>>> normals(new Variable<Vector3<float>>());
    normals->SetDescription(desc);
    Vector3<float>* out = normals->GetElements();
    for (int k = 0; k < triangleCount; ++k) {
        // Triangle k owns the three consecutive indices 3k, 3k+1 and 3k+2; for example, triangle 2
        // reads indices 6, 7 and 8.
        out[k] = FaceNormal(p[index[3 * k]], p[index[3 * k + 1]], p[index[3 * k + 2]]);
    }
    // The normals are added to the caller's set itself, so the returned pointer is the same set
    // that was passed in.
    set->Add(normals);
    return set;
}
