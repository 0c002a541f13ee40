#pragma once
// Types of the Cg language subset: numeric scalars, vectors and matrices of 1-4, samplers, structs
// and arrays of any of them (possibly multi-dimensional).

#include <string>
#include <vector>

namespace Cg {

struct StructDef;

enum class BaseType { Void, Float, Half, Fixed, Int, Bool, Sampler1D, Sampler2D, Sampler3D,
                      SamplerCube, SamplerRect, Struct };

enum class Shape { Scalar, Vector, Matrix };

struct Type {
    BaseType base = BaseType::Void;
    Shape shape = Shape::Scalar;
    int rows = 1;                    // matrices only; 1 otherwise
    int cols = 1;                    // vector size, or matrix columns
    const StructDef* structDef = nullptr;
    std::vector<int> arrayDims;      // outermost first; empty for a non-array

    static Type Void() { return Type(); }
    static Type Scalar(BaseType base);
    static Type Vector(BaseType base, int size);
    static Type Matrix(BaseType base, int rows, int cols);
    static Type Sampler(BaseType base);
    static Type Struct(const StructDef* def);

    bool IsVoid() const { return base == BaseType::Void; }
    bool IsArray() const { return !arrayDims.empty(); }
    bool IsStruct() const { return base == BaseType::Struct && !IsArray(); }
    bool IsSampler() const;
    bool IsNumeric() const;          // scalar, vector or matrix (not an array)
    bool IsMatrix() const { return IsNumeric() && shape == Shape::Matrix; }
    bool IsScalar() const { return IsNumeric() && shape == Shape::Scalar; }
    bool IsIntegral() const { return base == BaseType::Int || base == BaseType::Bool; }
    int Components() const { return rows * cols; } // of one numeric element

    Type Element() const;            // one level of array removed
    Type Innermost() const;          // all array levels removed
    int ElementCount() const;        // product of all array sizes (1 for a non-array)

    int SlotCount() const;           // scalar slots in packed layout (samplers take none)
    int RegisterCount() const;       // float4 registers when laid out as a uniform
    int SamplerCount() const;        // sampler units taken

    bool operator==(const Type& other) const;
    bool operator!=(const Type& other) const { return !(*this == other); }
    std::string ToString() const;
};

struct StructMember {
    std::string name;
    Type type;
    std::string semantic;
    int line = 0;
};

struct StructDef {
    std::string name;
    std::vector<StructMember> members;
    int FindMember(const std::string& name) const;   // -1 when missing
};

// Base type and shape of a built-in type name ("float4x4", "half3", "sampler2D"); false if none.
bool ParseTypeName(const std::string& name, Type& type);

} // namespace Cg
