#pragma once
// The variable descriptions that feed a vertex declaration (a vertex program's inputs).

#include "Orrel/Rendering/VertexElement.h"
#include "Orrel/Shader/VariableDesc.h"

#include <vector>

namespace Vl::Orrel::Shader {

// One description per element, in element order, from the first registered vertex compiler
// (IVertexCompiler, registry order) that knows it; elements no compiler knows are left out.
std::vector<VariableDesc>
UnpackVertexElements(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements);

} // namespace Vl::Orrel::Shader
