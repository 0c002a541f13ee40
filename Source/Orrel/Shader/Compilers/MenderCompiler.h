#pragma once
// The mesh preprocessor that gives a mesh its per-vertex tangent frame (normals, tangents,
// binormals and, when missing, texture coordinates) through the tangent-space mesh mender.

#include "Orrel/Shader/Compilers/TangentMender.h"
#include "Orrel/Shader/IShaderCompiler.h"
#include "Orrel/Shader/IVariable.h"
#include "Orrel/Shader/VariableDesc.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <array>
#include <string>
#include <vector>

// Translates a variable set into the mender's float arrays, mends, and translates the arrays
// back into a new set that replaces the old one. With the settings used here the mender adds
// no vertex: every vertex variable keeps its count.
//
// The new set holds, in this order: the Set and Global variables of the input (the same
// objects); every other vertex variable (four-float ones split for the mender and joined
// again); "VertexPosition"; "VertexNormal" when the input had one or it is wanted; texture
// set 0 when the input had it; the mender's texture coordinates as the first texture set the
// input did not use, when that set is wanted; "VertexTangent" and "VertexBinormal";
// "TriangleList". Other primitive variables ("LineList", ...) are dropped.
//
// Every failure throws Vl::Core::Debug::Exception and leaves the input set unchanged.
class MenderCompiler : public Vl::Core::Reflection::Object,
                       public Vl::Orrel::Shader::IShaderCompiler {
    VL_TYPE_DECLARATION(MenderCompiler)

public:
    using IVariable = Vl::Orrel::Shader::IVariable;
    using IVariablePtr = Vl::Orrel::Shader::IVariablePtr;
    using VariableDesc = Vl::Orrel::Shader::VariableDesc;
    using VariableSet = Vl::Orrel::Shader::VariableSet;

    // The parts of a split variable's array name "base_part_count_".
    struct SplitName {
        std::string base;
        int part = 0;
        int count = 0;
    };

    MenderCompiler();

    const Vl::Core::Reflection::IType& GetType() const override;

    bool IsOptional() const override;
    // "VertexPosition", "TriangleList".
    const std::vector<VariableDesc>& GetInputs() const override;
    // "VertexNormal", "VertexTangent", "VertexBinormal", texture set 1.
    const std::vector<VariableDesc>& GetOutputs() const override;
    // wanted: the descriptions the caller still lacks; "VertexTangent", "VertexBinormal",
    // "VertexNormal" and the generated texture set are produced or kept by it. Throws
    // "Unable to mend the given input shader variables." when the mender fails (no positions,
    // no triangles, a triangle naming a missing vertex, vertex variables of unequal counts).
    boost::shared_ptr<VariableSet> Process(boost::shared_ptr<VariableSet>& set,
                                           const std::vector<VariableDesc>& wanted) override;

    // Floats per element of a converted type name: float 1, Vector2<float> 2, Vector3<float> 3,
    // Vector4<float> 4. Any other type throws "TangentMender: Non compliant data type: " and
    // the name.
    static int GetElementSize(const std::string& elementType);
    // A new empty Variable of one of those four element types (same error otherwise).
    static IVariablePtr CreateVariable(const std::string& elementType);
    // Joins a Vector3<float> part and a float part (either order) into a Vector4<float>
    // variable with a's description; throws "Wrong data format in mergevariables!" for any
    // other pair.
    static IVariablePtr MergeVariables(const IVariablePtr& a, const IVariablePtr& b);
    // One mender array of three floats per element (shorter elements padded with zeros,
    // Vector4 elements cut to x, y, z), named `name`.
    static TangentMender::Attribute ToMenderArray(const IVariable& variable,
                                                  const std::string& name);
    // The "indices" array of an unsigned-int triangle list.
    static TangentMender::Attribute ToIndexArray(const IVariable& variable);
    // A variable of the description's element type and name, Size the array's element count.
    static IVariablePtr FromMenderArray(const VariableDesc& description,
                                        const TangentMender::Attribute& array);
    // A "TriangleList" variable of the indices.
    static IVariablePtr FromIndexArray(const std::vector<unsigned int>& indices);
    // The (x, y, z) and (w) arrays of a Vector4<float> variable, in that order, unnamed.
    static std::array<TangentMender::Attribute, 2> SplitVariable(const IVariable& variable);
    // The array name of part `part` of `count` of the variable `base`.
    static std::string MakeSplitName(const std::string& base, int part, int count);
    // Reads "base_part_count_" from its end, so the base may itself contain '_'. Answers false
    // for a name of another form.
    static bool ParseSplitName(const std::string& name, SplitName& split);

private:
    std::vector<VariableDesc> mInputs;
    std::vector<VariableDesc> mOutputs;
};

// Registered under the converted name of MenderCompiler, no parent, interface IShaderCompiler,
// no properties. Its one instance lives with the other preprocessors' in Registration.cpp,
// which fixes their order.
class MenderCompiler::MenderCompilerType
    : public Vl::Core::Reflection::ClassType<MenderCompiler> {
public:
    MenderCompilerType() { AddInterface<Vl::Orrel::Shader::IShaderCompiler>(); }
};
