/*
 * Stores and restores a VariableDesc as string attributes of a chunk. The integer and flag fields
 * go to and from text through the reflection converter. The file also builds the fallback
 * description used for elements that have no standard name.
 */
#include "Orrel/Shader/VariableDesc.h"

#include "Core/Data/Chunk.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader {

namespace {

using Vl::Core::Reflection::Convert;
using Vl::Core::Reflection::GetTypeOf;

// Converts any value the reflection registry can convert into its text form. The any_cast throws
// boost::bad_any_cast when Convert does not hand back a std::string.
template <class T>
std::string ToText(const T& value)
{
    return boost::any_cast<std::string>(Convert(boost::any(value), GetTypeOf<std::string>()));
}

// Reverse of ToText: the text goes in as a std::string any and must come back holding exactly T,
// otherwise the cast throws.
template <class T>
T FromText(const std::string& text)
{
    return boost::any_cast<T>(Convert(boost::any(text), GetTypeOf<T>()));
}

} // namespace

void VariableDesc::Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save)
{
    // The save branch returns right after writing, so one call never both writes and reads.
    if (save) {
        chunk->SetAttribute("Name", Name);
        chunk->SetAttribute("ElementType", ElementType);
        chunk->SetAttribute("Size", ToText<std::int32_t>(Size));
        chunk->SetAttribute("Frequency", FrequencyToString(Frequency));
        chunk->SetAttribute("Dynamic", ToText<bool>(Dynamic));
        chunk->SetAttribute("Shareable", ToText<bool>(Shareable));
        chunk->SetAttribute("External", ToText<bool>(External));
        return;
    }
    Name = chunk->GetAttribute("Name");
    ElementType = chunk->GetAttribute("ElementType");
    Size = FromText<std::int32_t>(chunk->GetAttribute("Size"));
    Frequency = FrequencyFromString(chunk->GetAttribute("Frequency"));
    Dynamic = FromText<bool>(chunk->GetAttribute("Dynamic"));
    Shareable = FromText<bool>(chunk->GetAttribute("Shareable"));
    External = FromText<bool>(chunk->GetAttribute("External"));
}

VariableDesc UnknownDesc()
{
    VariableDesc desc;
    desc.Name = "Unknown";
    desc.ElementType = Vl::Core::Reflection::NullType().GetName();
    return desc;
}

} // namespace Vl::Orrel::Shader
