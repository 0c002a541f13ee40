#pragma once
// Parameter reflection of a compiled program: one Parameter per top-level parameter (uniform
// globals, then the entry's parameters, in declaration order), with array elements (flat, by index
// over all dimensions, each an innermost element) and struct members below it.

#include "Cg/Type.h"
#include "Cg/cg.h"

#include <memory>
#include <string>
#include <vector>

namespace Cg {

class CodeGen;
class Program;

struct Parameter {
    std::string name;
    std::string semantic;
    Type type;
    CGtype typeCode = CG_UNKNOWN_TYPE;
    CGenum variability = CG_UNIFORM;
    CGenum direction = CG_IN;
    bool referenced = false;
    int firstRegister = -1;      // uniforms with numeric data
    int firstSampler = -1;       // uniform samplers
    std::vector<std::unique_ptr<Parameter>> elements;   // arrays: ElementCount() entries
    std::vector<std::unique_ptr<Parameter>> members;    // structs
    Parameter* next = nullptr;   // next sibling (top level or within a struct)
    Program* program = nullptr;
};

class Reflection {
public:
    // Builds the parameter list of a generated program; the parameters point back at program.
    static std::vector<std::unique_ptr<Parameter>> Build(const CodeGen& code, Program* program);

    static CGtype TypeCode(const Type& type);
};

} // namespace Cg
