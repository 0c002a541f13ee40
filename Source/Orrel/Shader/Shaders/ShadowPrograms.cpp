#include "Orrel/Shader/Shaders/ShadowPrograms.h"

namespace Vl::Orrel::Shader::Shaders {

const char* const kOccluderVertexProgram =
    "float4 main(float4 position : POSITION,\n"
    "            uniform float4x4 WorldViewProjectionMatrix) : POSITION\n"
    "{\n"
    "    return mul(position, WorldViewProjectionMatrix);\n"
    "}\n";

const char* const kOccluderFragmentProgram =
    "float4 main(float4 position : POSITION) : COLOR\n"
    "{\n"
    "    return float4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

const char* const kInfiniteMatrixName = "WorldViewProjectionInfMatrix";

// The corners at infinity have z equal to w under the infinite matrix, the very end of the depth
// range, where pixels nothing was drawn on keep the cleared depth: a far end there would fail
// the depth test against them and count them as shadowed. It is drawn a hair nearer.
const char* const kDirectionalExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionInfMatrix,\n"
    "            uniform float4 LightDirectionIObjSpace0,\n"
    "            uniform float4 LightDirectionObjSpace0) : POSITION\n"
    "{\n"
    "    float facing = dot(LightDirectionIObjSpace0.xyz, normal.xyz);\n"
    "    float4 moved = position;\n"
    "    moved.w = 1;\n"
    "    if (facing < 0) {\n"
    "        moved = LightDirectionObjSpace0 * 100.0;\n"
    "        moved.w = 0;\n"
    "    }\n"
    "    float4 placed = mul(moved, WorldViewProjectionInfMatrix);\n"
    "    if (facing < 0) {\n"
    "        placed.z = placed.w * 0.99999;\n"
    "    }\n"
    "    return placed;\n"
    "}\n";

const char* const kPointExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionInfMatrix,\n"
    "            uniform float4 LightPositionObjSpace0) : POSITION\n"
    "{\n"
    "    float4 away = position - LightPositionObjSpace0;\n"
    "    away.xyz = normalize(away.xyz);\n"
    "    away.w = 1;\n"
    "    float facing = dot(-away.xyz, normal.xyz);\n"
    "    float4 moved = position;\n"
    "    moved.w = 1;\n"
    "    if (facing < 0) {\n"
    "        moved = away * 10.0;\n"
    "        moved.w = 0;\n"
    "    }\n"
    "    float4 placed = mul(moved, WorldViewProjectionInfMatrix);\n"
    "    if (facing < 0) {\n"
    "        placed.z = placed.w * 0.99999;\n"
    "    }\n"
    "    return placed;\n"
    "}\n";

// The ordinary matrix has a far plane: a point at infinity lies beyond it and the clipped volume
// would be open at its far end. The corner goes along the light from its place to 99 % of the
// way to the far plane instead (where z reaches w); where the light runs towards the camera,
// z never reaches w and the point at infinity lies behind the camera.
#define VL_FINITE_EXTRUSION                                                   \
    "    float4 placed = mul(moved, WorldViewProjectionMatrix);\n"           \
    "    if (facing < 0) {\n"                                                \
    "        float4 along = mul(ray, WorldViewProjectionMatrix);\n"          \
    "        float rate = along.z - along.w;\n"                              \
    "        if (rate > 0) {\n"                                              \
    "            placed = placed + along * (0.99 * (placed.w - placed.z) / rate);\n" \
    "        } else {\n"                                                     \
    "            placed = along;\n"                                          \
    "        }\n"                                                            \
    "    }\n"                                                                \
    "    return placed;\n"                                                   \
    "}\n"

const char* const kDirectionalFiniteExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionMatrix,\n"
    "            uniform float4 LightDirectionIObjSpace0,\n"
    "            uniform float4 LightDirectionObjSpace0) : POSITION\n"
    "{\n"
    "    float facing = dot(LightDirectionIObjSpace0.xyz, normal.xyz);\n"
    "    float4 moved = position;\n"
    "    moved.w = 1;\n"
    "    float4 ray = LightDirectionObjSpace0;\n"
    "    ray.w = 0;\n"
    VL_FINITE_EXTRUSION;

const char* const kPointFiniteExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionMatrix,\n"
    "            uniform float4 LightPositionObjSpace0) : POSITION\n"
    "{\n"
    "    float4 moved = position;\n"
    "    moved.w = 1;\n"
    "    float4 ray = moved - LightPositionObjSpace0;\n"
    "    ray.xyz = normalize(ray.xyz);\n"
    "    ray.w = 0;\n"
    "    float facing = dot(-ray.xyz, normal.xyz);\n"
    VL_FINITE_EXTRUSION;

#undef VL_FINITE_EXTRUSION

const char* const kVolumeFragmentProgram =
    "float4 main(float4 position : POSITION) : COLOR\n"
    "{\n"
    "    return float4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

} // namespace Vl::Orrel::Shader::Shaders
