#pragma once
// Positions that a mesh repeats at a seam, merged for the shadow-volume geometry.

#include "Core/Math/Vector3.h"

#include <cstddef>
#include <vector>

namespace Vl::Orrel::Shader {

// Relative tolerance of the weld: two positions closer than this part of the larger magnitude
// of the two (in every coordinate) are one point. Seams computed with sine and cosine (the end of
// a ring at 2 pi against its start) differ by a few float roundings, well inside it; a vertex far
// away does not widen the tolerance near the origin.
constexpr float WeldTolerance = 1e-6f;

// For each of the count positions, the index of the first position that lies within the weld
// tolerance of it in every coordinate (itself when none comes before). Positions that are not
// finite stay their own.
std::vector<unsigned int> WeldPositions(const Vl::Core::Math::Vector3<float>* positions,
                                        std::size_t count);

} // namespace Vl::Orrel::Shader
