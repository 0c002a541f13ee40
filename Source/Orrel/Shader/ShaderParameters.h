#pragma once
// Reading shader parameters and bone-track ranges from a shader's configuration chunk.

#include "Orrel/Shader/ProgramParams.h"

#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Core::Data {
class Chunk;
}

namespace Vl::Orrel::Shader {

// Adds one record entry per "Param" child, in chunk order, by its "Name", "Type" ("Float",
// "Vector4" or "Texture", exact), "Value" and, for textures, "Filter" (default Bilinear) and
// "Mipmap" (default true). A later entry of the same name and kind replaces an earlier one;
// other types are skipped. A texture whose actor does not exist or hands out no texture is
// skipped with a warning. A float or vector text that does not convert throws
// boost::bad_any_cast.
void ReadShaderParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, ProgramParams& params);

// Appends one range per "Track" child, in chunk order: "Name", and "Start" and "End" read as
// decimal numbers (the longest leading numeric part; 0 when there is none). The list is not
// cleared first.
void ReadTrackParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk,
                         std::vector<TrackParam>& tracks);

} // namespace Vl::Orrel::Shader
