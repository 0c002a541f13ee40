#pragma once
// The built-in Cg programs of the shadow shaders, each with the entry point "main".

namespace Vl::Orrel::Shader::Shaders {

// Shadow map: draws a caster as a black silhouette from the light camera.
extern const char* const kOccluderVertexProgram;   // "CGVERTEX", uses WorldViewProjectionMatrix
extern const char* const kOccluderFragmentProgram; // "CGFRAGMENT", colour (0, 0, 0, 0)

// Shadow volume: extrudes the corners of triangles facing away from the light to infinity
// (placed with WorldViewProjectionInfMatrix) and keeps the others in place (placed with
// WorldViewProjectionMatrix).
extern const char* const kDirectionalExtrusionProgram; // "CGVERTEX"
extern const char* const kPointExtrusionProgram;       // "CGVERTEX"
extern const char* const kVolumeFragmentProgram;       // "CGFRAGMENT", colour (1, 0, 0, 1)

} // namespace Vl::Orrel::Shader::Shaders
