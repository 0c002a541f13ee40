#pragma once
// The standard variable descriptions: the vocabulary in which art data, mesh preprocessors,
// the compile pipeline, shaders and per-object values meet ("VertexPosition", "TriangleList",
// "WorldViewProjectionMatrix", "LightPosition%1%", ...). The rows are in StandardNames.inc.

#include "Orrel/Shader/Frequency.h"
#include "Orrel/Shader/VariableDesc.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Shader {

// One factory per row, named after the description with "Desc" appended (VertexPositionDesc,
// LightPositionDesc, ...). Each call builds a new description, which the caller may change
// (producers set Size before creating a variable). An indexed name replaces "%1%" by the
// index in decimal: LightPositionDesc(0) is "LightPosition0", VertexTexCoordDesc(1)
// "VertexTexCoord1".
#define VL_STANDARD_NAME(Function, Name, Element, Size, Freq, External) VariableDesc Function();
#define VL_INDEXED_NAME(Function, Pattern, Element, Size, Freq, External)                 \
    VariableDesc Function(int index);
#include "Orrel/Shader/StandardNames.inc"
#undef VL_STANDARD_NAME
#undef VL_INDEXED_NAME

// One row of the table, for code that walks every standard name.
struct StandardName {
    const char* pattern;               // the name, or the pattern with "%1%" for an indexed one
    std::string elementType;           // GetTypeName of the element type
    std::int32_t size;
    Shader::Frequency frequency;
    bool external;
    bool indexed;                      // the pattern holds "%1%"
};

// Every row, in the order of StandardNames.inc.
const std::vector<StandardName>& GetStandardNames();

// The pattern with its "%1%" replaced by the index in decimal.
std::string FormatIndexedName(const std::string& pattern, int index);

} // namespace Vl::Orrel::Shader
