#pragma once
// Meshes and set builders shared by the compile pipeline and buffer builder tests.

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace CompileTesting {

using Vec2 = Vl::Core::Math::Vector2<float>;
using Vec3 = Vl::Core::Math::Vector3<float>;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableDesc;
using Vl::Orrel::Shader::VariableSet;

// A variable of the description holding the values (Size set to their number).
template <class T>
boost::intrusive_ptr<Variable<T>> MakeVariable(VariableDesc desc, const std::vector<T>& values)
{
    desc.Size = int(values.size());
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(desc);
    if (!values.empty()) {
        variable->Write(values.data(), desc.Size);
    }
    return variable;
}

template <class T>
std::vector<T> ValuesOf(const VariableSet& set, const std::string& name)
{
    auto* variable = dynamic_cast<Variable<T>*>(set.GetVariable(name).get());
    if (variable == nullptr) {
        return {};
    }
    return std::vector<T>(variable->GetElements(), variable->GetElements() + variable->GetSize());
}

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<unsigned int> triangles;
};

// A closed tetrahedron, every triangle wound counter-clockwise seen from outside.
inline Mesh Tetrahedron()
{
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
            {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}};
}

// A closed unit cube of 8 shared vertices and 12 triangles, wound outwards.
inline Mesh Cube()
{
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
            {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
             2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3}};
}

// A set of "VertexPosition" and "TriangleList".
inline boost::shared_ptr<VariableSet> MeshSet(const Mesh& mesh)
{
    auto set = boost::shared_ptr<VariableSet>(new VariableSet());
    set->Add(MakeVariable(Vl::Orrel::Shader::VertexPositionDesc(), mesh.positions));
    set->Add(MakeVariable(Vl::Orrel::Shader::TriangleListDesc(), mesh.triangles));
    return set;
}

} // namespace CompileTesting
