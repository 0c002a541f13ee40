#pragma once
// One uniform parameter of a hardware program.

#include <string>

namespace Vl::Orrel::Rendering {

// The values of ParameterDesc::type (ParameterType::Float4 converts to int).
struct ParameterType {
    enum Value : int { Float = 0, Float4 = 1, Float4x4 = 2, Texture = 3 };
};

// Field order is fixed.
struct ParameterDesc {
    std::string name; // the parameter's name in the program text
    int type = ParameterType::Float; // a ParameterType value
    int index = 0;    // the program's own number for the parameter
    int count = 1;    // array elements; 1 for a single value
};

} // namespace Vl::Orrel::Rendering
