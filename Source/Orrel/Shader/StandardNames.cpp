/*
 * Generates the standard description factories and the table of rows from one list,
 * StandardNames.inc, by defining its two row macros twice. The first expansion emits a factory per
 * row, and the second emits a table entry. Both read the same macro arguments, so a factory and
 * its row agree on name, element type, size, frequency and externality.
 */
#include "Orrel/Shader/StandardNames.h"

#include "Core/Reflection/TypeOf.h"

namespace Vl::Orrel::Shader {

namespace {

using Vl::Core::Reflection::GetTypeName;

const char* const IndexPlaceholder = "%1%";

// Every standard description starts non-dynamic and shareable; only name, element type, size,
// frequency and externality differ per row.
VariableDesc MakeDesc(std::string name, const std::string& elementType, std::int32_t size,
                      Shader::Frequency frequency, bool external)
{
    VariableDesc desc;
    desc.Size = size;
    desc.Name = std::move(name);
    desc.ElementType = elementType;
    desc.Frequency = frequency;
    desc.Dynamic = false;
    desc.Shareable = true;
    desc.External = external;
    return desc;
}

} // namespace

std::string FormatIndexedName(const std::string& pattern, int index)
{
    std::string name = pattern;
    // Only the first "%1%" is replaced, and a pattern without one comes back unchanged:
    // ("LightPosition%1%", 3) gives "LightPosition3".
    const size_t at = name.find(IndexPlaceholder);
    if (at != std::string::npos) {
        name.replace(at, std::char_traits<char>::length(IndexPlaceholder), std::to_string(index));
    }
    return name;
}

#define VL_STANDARD_NAME(Function, Name, Element, Size, Freq, External)                \
    VariableDesc Function()                                                                  \
    {                                                                                        \
        return MakeDesc(Name, GetTypeName<Element>(), Size, Shader::Frequency::Freq, External); \
    }
#define VL_INDEXED_NAME(Function, Pattern, Element, Size, Freq, External)              \
    VariableDesc Function(int index)                                                         \
    {                                                                                        \
        return MakeDesc(FormatIndexedName(Pattern, index), GetTypeName<Element>(), Size,     \
                        Shader::Frequency::Freq, External);                                     \
    }
#include "Orrel/Shader/StandardNames.inc"
#undef VL_STANDARD_NAME
#undef VL_INDEXED_NAME

const std::vector<StandardName>& GetStandardNames()
{
    // A function-local static built on the first call, so every caller gets the same vector, with
    // rows in the include file's order.
    static const std::vector<StandardName> names = {
#define VL_STANDARD_NAME(Function, Name, Element, Size, Freq, External)                \
    {Name, GetTypeName<Element>(), Size, Shader::Frequency::Freq, External, false},
#define VL_INDEXED_NAME(Function, Pattern, Element, Size, Freq, External)              \
    {Pattern, GetTypeName<Element>(), Size, Shader::Frequency::Freq, External, true},
#include "Orrel/Shader/StandardNames.inc"
#undef VL_STANDARD_NAME
#undef VL_INDEXED_NAME
    };
    return names;
}

} // namespace Vl::Orrel::Shader
