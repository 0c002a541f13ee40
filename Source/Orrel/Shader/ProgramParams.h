#pragma once
// The fixed parameter values of a shader and the named time ranges of the bone shaders, as read
// from a shader's configuration.

#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <string>

namespace Vl::Orrel::Shader {

// One texture parameter: the texture (a counted reference, shared by copies of the record),
// its sampling filter and whether mip levels are filtered too.
struct TextureParam {
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> Texture;
    Vl::Orrel::Rendering::IProgram::Filter Filter = Vl::Orrel::Rendering::IProgram::Filter::Bilinear;
    bool Mipmap = true;
};

// Parameter values by program parameter name. A copy copies the three maps; the texture
// objects are shared by reference.
struct ProgramParams {
    std::map<std::string, TextureParam> Textures;
    std::map<std::string, float> Floats;
    std::map<std::string, Vl::Core::Math::Vector4<float>> Vectors;
};

// A named time range of the bone tracks. Name, Start and End come from the configuration; the
// other fields are playback state that the bone shaders keep here, created cleared.
struct TrackParam {
    std::string Name;
    float Start = 0.0f; // seconds
    float End = 0.0f;   // seconds
    float Time = 0.0f;
    float Speed = 0.0f;
    float Factor = 0.0f;
    bool Loop = false;
    bool Playing = false;
    Vl::Core::Math::Vector3<float> Vector;
};

} // namespace Vl::Orrel::Shader
