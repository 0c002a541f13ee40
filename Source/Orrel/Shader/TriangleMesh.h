#pragma once
// The positions and triangle list of a mesh, the inputs the mesh preprocessors read.

#include "Orrel/Shader/Variable.h"

#include "Core/Math/Vector3.h"

#include <boost/intrusive_ptr.hpp>
#include <cstddef>

namespace Vl::Orrel::Shader {

class VariableSet;

struct TriangleMesh {
    boost::intrusive_ptr<Variable<Vl::Core::Math::Vector3<float>>> positions;
    boost::intrusive_ptr<Variable<unsigned int>> triangles;
    std::size_t vertexCount = 0;
    std::size_t triangleCount = 0;
};

// Finds "VertexPosition" and "TriangleList" in the set and checks the triangle list against the
// positions. False, with nothing thrown, when either is missing. Throws Vl::Core::Debug::Exception
// for a list of another element type, a list that is not whole triangles or an index the
// positions do not have.
bool FindTriangleMesh(const VariableSet& set, TriangleMesh& mesh);

} // namespace Vl::Orrel::Shader
