/*
 * Converts Frequency to and from its saved text. The two directions are not inverse: an
 * out-of-range value prints as "Unknown", but that text reads back as Global.
 */
#include "Orrel/Shader/Frequency.h"

namespace Vl::Orrel::Shader {

std::string FrequencyToString(Frequency frequency)
{
    switch (frequency) {
    case Frequency::Vertex:
        return "Vertex";
    case Frequency::Primitive:
        return "Primitive";
    case Frequency::Set:
        return "Set";
    case Frequency::Global:
        return "Global";
    }
    // Reached only for a value outside the four enumerators.
    return "Unknown";
}

Frequency FrequencyFromString(const std::string& text)
{
    if (text == "Vertex") {
        return Frequency::Vertex;
    }
    if (text == "Primitive") {
        return Frequency::Primitive;
    }
    if (text == "Set") {
        return Frequency::Set;
    }
    return Frequency::Global;
}

} // namespace Vl::Orrel::Shader
