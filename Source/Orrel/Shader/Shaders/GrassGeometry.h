#pragma once
// The grass blades that the grass shader stands on a mesh's triangles.

#include <boost/shared_ptr.hpp>
#include <functional>
#include <limits>

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

// The grass values of a grass shader, copied into its technique at configuration.
struct GrassSettings {
    float height = 5.0f; // height of every blade; below 0 the blades hang down
    float size = 10.0f;  // width of every blade; bounds its distance from the triangle's centre
    int density = 2;     // blades per triangle
};

// Generates the blades for the mesh's "VertexPosition" and "TriangleList": per triangle, in
// list order, `density` upright blades (along +y; along -y for a negative height) spaced
// evenly around the face normal from a random start angle (random() mod 361 degrees), each at
// (random() mod m) + 1 from the triangle's centre, m = size / 6 truncated. A blade is four
// vertices (foot right, foot left, tip right, tip left) and two triangles. The new set holds,
// in this order, "VertexPosition", "VertexTexCoord0", "VertexWeights" (blade normal, 0 at the
// feet and height at the tips) and "TriangleList".
//
// A density below 1, a height of 0, a height or size that is not finite, or a mesh without
// triangles gives a set with no variables at all (there is nothing to draw). An offset range m
// below 1 puts every blade at distance 1. Throws
// Vl::Core::Debug::Exception when the mesh lacks either variable, when an index lies outside
// the positions, or when the blade count would overflow the index range or need more than
// `maximumVertices` vertices (the device's limit of one buffer); these checks come before any
// allocation.
boost::shared_ptr<VariableSet> GenerateGrass(const VariableSet& mesh, const GrassSettings& settings,
                                             const std::function<int()>& random,
                                             int maximumVertices = std::numeric_limits<int>::max());

} // namespace Vl::Orrel::Shader::Shaders
