#pragma once
// Checks of index and edge lists taken from art data (which may come from asset documents)
// before any code indexes with them. Each failure throws Vl::Core::Debug::Exception with a
// message naming the list, the position and the values.

#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"

#include <boost/intrusive_ptr.hpp>
#include <cstddef>
#include <string>

namespace Vl::Orrel::Shader {

// The first variable of the name as a Variable<T>; null when the set holds none of that name.
// Throws when it holds one of another element type.
template <class T>
boost::intrusive_ptr<Variable<T>> FindVariableOf(const VariableSet& set, const std::string& name)
{
    const boost::intrusive_ptr<IVariable> variable = set.GetVariable(name);
    if (!variable) {
        return nullptr;
    }
    boost::intrusive_ptr<Variable<T>> typed(dynamic_cast<Variable<T>*>(variable.get()));
    if (!typed) {
        VL_THROW("Variable \"" + name + "\" has element type " +
                 variable->GetDescription().ElementType + ", expected " +
                 Vl::Core::Reflection::GetTypeName<T>());
    }
    return typed;
}

// Every one of `count` indices is below `limit`; `limitName` says what the limit counts
// ("vertex count", "triangle count").
void ValidateIndexRange(const std::string& listName, const unsigned int* indices,
                        std::size_t count, std::size_t limit, const std::string& limitName);

// A triangle list: whole triangles, every index below the vertex count.
void ValidateTriangleList(const Variable<unsigned int>& triangles, std::size_t vertexCount);

// An edge list (two vertex indices per edge) and its edge-triangle list: an even edge list,
// every vertex index below the vertex count, at least one triangle number per edge index
// (two per edge), and every triangle number below the triangle count.
void ValidateEdgeLists(const Variable<unsigned int>& edges,
                       const Variable<unsigned int>& edgeTriangles, std::size_t vertexCount,
                       std::size_t triangleCount);

} // namespace Vl::Orrel::Shader
