#pragma once
// The mesh preprocessor that adds the mesh's edges: per edge its two vertex indices, its
// adjacent triangles and an averaged normal.

#include "Orrel/Shader/IShaderCompiler.h"

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <vector>

// Inputs "VertexPosition", "TriangleList"; outputs "EdgeList" (two vertex indices per edge),
// "EdgeNormalList" (one Vector3 per edge) and "EdgeTriangleList" (the triangles sharing each
// edge: two per edge on a closed mesh, one listed twice for a border edge, all of them when
// more than two share it), all Frequency Set and Shareable.
//
// An edge is identified by the positions of its end points, not by vertex indices, so
// vertices split along texture or normal seams still join their triangles: positions are
// equal when every component differs by at most 1e-10. An edge keeps the vertex indices of
// the first triangle side that introduced it, and edges are listed in the order they were
// first met.
class EdgeCompiler : public Vl::Core::Reflection::Object,
                     public Vl::Orrel::Shader::IShaderCompiler {
    VL_TYPE_DECLARATION(EdgeCompiler)

public:
    EdgeCompiler();

    const Vl::Core::Reflection::IType& GetType() const override;

    bool IsOptional() const override { return false; }
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetInputs() const override;
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetOutputs() const override;
    // Adds the three lists to the set itself and returns it; a set without either input is
    // returned unchanged. An edge with one triangle, or more than two, is logged at code 1
    // (the mesh is not closed) and listed all the same; edges whose two triangles run along
    // them the same way (their windings disagree) are counted in one warning per mesh. Throws
    // Vl::Core::Debug::Exception for a triangle list that is not whole triangles or names a
    // vertex the positions do not have, or inputs of another element type.
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet>
    Process(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
            const std::vector<Vl::Orrel::Shader::VariableDesc>& missing) override;

private:
    std::vector<Vl::Orrel::Shader::VariableDesc> mInputs;
    std::vector<Vl::Orrel::Shader::VariableDesc> mOutputs;
};

// Registered under the converted class name, no parent, interface IShaderCompiler, no
// properties; the instance is defined in Registration.cpp.
class EdgeCompiler::EdgeCompilerType : public Vl::Core::Reflection::ClassType<EdgeCompiler> {
public:
    EdgeCompilerType() { AddInterface<Vl::Orrel::Shader::IShaderCompiler>(); }
};
