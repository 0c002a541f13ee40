#pragma once
// Whether a compiled object casts a shadow: its object's shadow may fall where the camera looks
// though the object itself lies out of view.

namespace Vl::Orrel::Shader {
class ICompiled;
}

namespace Vl::Orrel::Shader::Shaders {

// True for the shadow-volume and shadow-map shaders' objects, and for a combiner's object that
// holds one of them.
bool CastsShadows(const Vl::Orrel::Shader::ICompiled& compiled);

} // namespace Vl::Orrel::Shader::Shaders
