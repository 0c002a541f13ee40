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

// The extrusion programs place a corner that stays with "WorldViewProjectionMatrix", as the
// caster's own programs usually place it, and only a corner sent to infinity with
// "WorldViewProjectionInfMatrix", which a point at infinity needs. The two matrices differ in
// depth only, and the ordinary one puts a point at or behind where the infinite one does: the
// light-facing cap of a volume never lies in front of the caster's surface, whichever of the
// two its programs use, so a caster's lit faces do not count as inside its own volume.
const char* const kDirectionalExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionMatrix,\n"
    "            uniform float4x4 WorldViewProjectionInfMatrix,\n"
    "            uniform float4 LightDirectionIObjSpace0,\n"
    "            uniform float4 LightDirectionObjSpace0) : POSITION\n"
    "{\n"
    "    float facing = dot(LightDirectionIObjSpace0.xyz, normal.xyz);\n"
    "    float4 moved;\n"
    "    float4 placed;\n"
    "    if (facing < 0) {\n"
    "        moved = LightDirectionObjSpace0 * 100.0;\n"
    "        moved.w = 0;\n"
    "        placed = mul(moved, WorldViewProjectionInfMatrix);\n"
    "    } else {\n"
    "        moved = position;\n"
    "        moved.w = 1;\n"
    "        placed = mul(moved, WorldViewProjectionMatrix);\n"
    "    }\n"
    "    return placed;\n"
    "}\n";

const char* const kPointExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionMatrix,\n"
    "            uniform float4x4 WorldViewProjectionInfMatrix,\n"
    "            uniform float4 LightPositionObjSpace0) : POSITION\n"
    "{\n"
    "    float4 away = position - LightPositionObjSpace0;\n"
    "    away.xyz = normalize(away.xyz);\n"
    "    away.w = 1;\n"
    "    float facing = dot(-away.xyz, normal.xyz);\n"
    "    float4 moved;\n"
    "    float4 placed;\n"
    "    if (facing < 0) {\n"
    "        moved = away * 10.0;\n"
    "        moved.w = 0;\n"
    "        placed = mul(moved, WorldViewProjectionInfMatrix);\n"
    "    } else {\n"
    "        moved = position;\n"
    "        moved.w = 1;\n"
    "        placed = mul(moved, WorldViewProjectionMatrix);\n"
    "    }\n"
    "    return placed;\n"
    "}\n";

const char* const kVolumeFragmentProgram =
    "float4 main(float4 position : POSITION) : COLOR\n"
    "{\n"
    "    return float4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

} // namespace Vl::Orrel::Shader::Shaders
