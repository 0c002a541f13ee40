#pragma once
// Small helpers shared by the shader data tests.

#include "Orrel/Shader/Variable.h"

#include "Core/Data/Chunk.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/intrusive_ptr.hpp>
#include <initializer_list>
#include <string>

namespace Vl::Orrel::Shader::Testing {

// A description named name with the element type of T and the given size; Frequency Set.
template <class T>
VariableDesc MakeDesc(const std::string& name, int size, bool shareable = false)
{
    VariableDesc desc;
    desc.Name = name;
    desc.ElementType = Vl::Core::Reflection::GetTypeName<T>();
    desc.Size = size;
    desc.Frequency = Frequency::Set;
    desc.Shareable = shareable;
    return desc;
}

// A variable holding the given elements.
template <class T>
boost::intrusive_ptr<Variable<T>> MakeVariable(const std::string& name, std::initializer_list<T> elements,
                                               bool shareable = false)
{
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(MakeDesc<T>(name, static_cast<int>(elements.size()), shareable));
    int i = 0;
    for (const T& element : elements) {
        variable->GetElements()[i++] = element;
    }
    return variable;
}

// A variable chunk as a saved set holds it: the description attributes given as texts and one
// "Element" child per element text.
inline Vl::Core::Data::ChunkPtr MakeVariableChunk(const std::string& name, const std::string& elementType,
                                                  const std::string& size,
                                                  std::initializer_list<const char*> elements)
{
    Vl::Core::Data::ChunkPtr chunk = Vl::Core::Data::Chunk::Create("Variable");
    chunk->SetAttribute("Name", name);
    chunk->SetAttribute("ElementType", elementType);
    chunk->SetAttribute("Size", size);
    chunk->SetAttribute("Frequency", "Vertex");
    chunk->SetAttribute("Dynamic", "false");
    chunk->SetAttribute("Shareable", "true");
    chunk->SetAttribute("External", "false");
    for (const char* element : elements) {
        chunk->Add(Vl::Core::Data::Chunk::Create("Element", element));
    }
    return chunk;
}

} // namespace Vl::Orrel::Shader::Testing
