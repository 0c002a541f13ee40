#pragma once
// Reading geometry out of variable sets: bounding boxes, positions, triangle corners, strip
// conversion, transformation in place, and packing bone matrices for programs.

#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Shader/IVariable.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Shader {

class VariableSet;

// The box around the elements of every "VertexPosition" variable of the set; the empty box when
// there is none.
Vl::Core::Math::Box<float> CalculateBoundingBox(boost::shared_ptr<VariableSet>& set);
// The box around the boxes of the sets; the empty box for an empty list.
Vl::Core::Math::Box<float> CalculateBoundingBox(std::vector<boost::shared_ptr<VariableSet>>& sets);

// The elements of the set's last "VertexPosition" variable; empty when there is none.
std::vector<Vl::Core::Math::Vector3<float>> GeneratePositionList(boost::shared_ptr<VariableSet>& set);
// The lists of the single sets, concatenated in list order.
std::vector<Vl::Core::Math::Vector3<float>>
GeneratePositionList(std::vector<boost::shared_ptr<VariableSet>>& sets);

// The corner positions of the set's triangles, three per triangle, from its last "TriangleList"
// (or, without one, its last "TriangleStrip" converted) over its last "VertexPosition". Empty
// without positions or indices. Art data is not trusted: an index past the positions throws
// Vl::Core::Debug::Exception naming it.
std::vector<Vl::Core::Math::Vector3<float>> GenerateVectorList(boost::shared_ptr<VariableSet>& set);
std::vector<Vl::Core::Math::Vector3<float>>
GenerateVectorList(std::vector<boost::shared_ptr<VariableSet>>& sets);

// A new "TriangleList" variable of unsigned ints with the strip's triangles, each keeping the
// first triangle's winding; no elements for a strip of fewer than three indices. The strip is
// not changed.
boost::intrusive_ptr<IVariable> ConvertTriangleStripToTriangleList(boost::intrusive_ptr<IVariable>& strip);

// Transforms every "VertexPosition" element of every set in place by m (as a point) and answers
// the same sets. Other vertex data is left as it is.
std::vector<boost::shared_ptr<VariableSet>>
ApplyTransformation(std::vector<boost::shared_ptr<VariableSet>>& sets,
                    const Vl::Core::Math::Matrix4x4<float>& m);

// Writes the first three columns of each matrix as three vectors (out[3k], out[3k+1],
// out[3k+2] for matrix k): the transposed 4x3 part a float4x3 program parameter takes. out must
// hold 3 * matrices.size() vectors.
void CreateFloat4x3FromMatrices(const std::vector<Vl::Core::Math::Matrix4x4<float>>& matrices,
                                Vl::Core::Math::Vector4<float>* out);

} // namespace Vl::Orrel::Shader
