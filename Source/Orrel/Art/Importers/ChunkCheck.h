#pragma once
// A check of a 3DS file's chunk structure before lib3ds reads it: lib3ds trusts the lengths and
// counts it finds, so a truncated or corrupt file is refused here first.

#include <string>

namespace Vl::Orrel::Art::Importers {

// Empty when the chunk tree of the bytes is sound: every chunk lib3ds walks into (with the data
// it reads before the sub-chunks) holds sub-chunks whose lengths lie within it, the point,
// texture-coordinate, face and material-group arrays fit in their chunks, and the keyframer nodes
// form a hierarchy: each parent id names one other node, without loops.
// Otherwise a short description of the first fault found (with its byte offset).
std::string CheckChunks(const std::string& bytes);

} // namespace Vl::Orrel::Art::Importers
