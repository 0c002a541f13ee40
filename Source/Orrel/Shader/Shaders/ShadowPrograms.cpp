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

const char* const kDirectionalExtrusionProgram =
    "float4 main(float4 position : POSITION,\n"
    "            float4 normal : NORMAL,\n"
    "            uniform float4x4 WorldViewProjectionInfMatrix,\n"
    "            uniform float4 LightDirectionIObjSpace0,\n"
    "            uniform float4 LightDirectionObjSpace0) : POSITION\n"
    "{\n"
    "    float facing = dot(LightDirectionIObjSpace0.xyz, normal.xyz);\n"
    "    float4 moved;\n"
    "    if (facing < 0) {\n"
    "        moved = LightDirectionObjSpace0 * 100.0;\n"
    "        moved.w = 0;\n"
    "    } else {\n"
    "        moved = position;\n"
    "        moved.w = 1;\n"
    "    }\n"
    "    return mul(moved, WorldViewProjectionInfMatrix);\n"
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
    "    float4 moved;\n"
    "    if (facing < 0) {\n"
    "        moved = away * 10.0;\n"
    "        moved.w = 0;\n"
    "    } else {\n"
    "        moved = position;\n"
    "        moved.w = 1;\n"
    "    }\n"
    "    return mul(moved, WorldViewProjectionInfMatrix);\n"
    "}\n";

const char* const kVolumeFragmentProgram =
    "float4 main(float4 position : POSITION) : COLOR\n"
    "{\n"
    "    return float4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

} // namespace Vl::Orrel::Shader::Shaders
