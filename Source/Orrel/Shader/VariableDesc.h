#pragma once
// The description of one shader variable: name, element type, element count, frequency and
// three flags. Saved as the attributes of the variable's chunk in a saved variable set.

#include "Orrel/Shader/Frequency.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

namespace Vl::Core::Data {
class Chunk;
}

namespace Vl::Orrel::Shader {

// A plain value. Two descriptions denote the same variable when Name, ElementType and Frequency
// agree; Size and the flags take no part in the comparison.
struct VariableDesc {
    // Number of elements of the variable.
    std::int32_t Size = 0;
    // The variable's name, e.g. "VertexPosition".
    std::string Name;
    // Reflection name of the element type (Vl::Core::Reflection::GetTypeName<T>()).
    std::string ElementType;
    // What one element belongs to.
    Shader::Frequency Frequency = Shader::Frequency::Vertex;
    // The elements change after compilation: device data made from it is created dynamic.
    bool Dynamic = false;
    // Clones share the element storage instead of copying it.
    bool Shareable = false;
    // Supplied from outside the art data for each drawn object (matrices, camera, lights).
    bool External = false;

    bool operator==(const VariableDesc& other) const
    {
        return Name == other.Name && ElementType == other.ElementType &&
               Frequency == other.Frequency;
    }
    bool operator!=(const VariableDesc& other) const { return !(*this == other); }

    // save true: writes the seven attributes "Name", "ElementType", "Size", "Frequency",
    // "Dynamic", "Shareable", "External" on the chunk itself (no child is added).
    // save false: reads them back. A "Size" or flag text that does not convert (a missing
    // attribute reads as empty text) throws boost::bad_any_cast; the fields read before it keep
    // their new values, the others their old ones. An unknown frequency text reads as Global.
    void Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save);
};

// The "Unknown" description: Size 0, Name "Unknown", ElementType the reflection null type's
// name, Frequency Vertex, no flags. Stands for a vertex element that has no standard name.
VariableDesc UnknownDesc();

} // namespace Vl::Orrel::Shader
