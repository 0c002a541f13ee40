#pragma once
// The built-in Cg programs of the shadow shaders, each with the entry point "main".

namespace Vl::Orrel::Shader::Shaders {

// Shadow map: draws a caster as a black silhouette from the light camera.
extern const char* const kOccluderVertexProgram;   // "CGVERTEX", uses WorldViewProjectionMatrix
extern const char* const kOccluderFragmentProgram; // "CGFRAGMENT", colour (0, 0, 0, 0)

// Shadow volume: extrudes the corners of triangles facing away from the light and keeps the
// others in place. Every corner of a volume is placed with one projection, the one its caster's
// own programs use, so that the volume's depth agrees with what it is counted against.
// With "WorldViewProjectionInfMatrix": the extruded corners go to infinity, drawn just in
// front of the far end of the depth range so that pixels where nothing was drawn never count.
extern const char* const kDirectionalExtrusionProgram; // "CGVERTEX"
extern const char* const kPointExtrusionProgram;       // "CGVERTEX"
// With "WorldViewProjectionMatrix": the extruded corners go along the light just short of the
// camera's far plane (which a point at infinity would lie beyond, clipped), or to infinity
// when the light runs towards the camera (behind it, where the near plane clips the volume).
extern const char* const kDirectionalFiniteExtrusionProgram; // "CGVERTEX"
extern const char* const kPointFiniteExtrusionProgram;       // "CGVERTEX"
// The name of the matrix that selects the infinite programs when a caster's vertex program reads
// it: "WorldViewProjectionInfMatrix".
extern const char* const kInfiniteMatrixName;
extern const char* const kVolumeFragmentProgram;       // "CGFRAGMENT", colour (1, 0, 0, 1)

} // namespace Vl::Orrel::Shader::Shaders
