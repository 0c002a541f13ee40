#pragma once
// What one element of a shader variable belongs to, and its text form in saved sets.

#include <cstdint>
#include <string>

namespace Vl::Orrel::Shader {

// Stored as a 32-bit integer; a value outside 0..3 may arrive from code and is written as
// "Unknown".
enum class Frequency : std::int32_t {
    Vertex = 0,    // one element per vertex: vertex buffers are made of these
    Primitive = 1, // an index list describing primitives: becomes a primitive buffer
    Set = 2,       // values of the whole variable set (material name, edge lists, lights)
    Global = 3     // values of the drawn object as a whole (the matrices)
};

// "Vertex", "Primitive", "Set", "Global"; any other value gives "Unknown".
std::string FrequencyToString(Frequency frequency);
// "Vertex", "Primitive" and "Set" (exact case); every other text, "Global" included, gives
// Global.
Frequency FrequencyFromString(const std::string& text);

} // namespace Vl::Orrel::Shader
