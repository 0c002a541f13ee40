#pragma once
// The Submit sequence that the shader library's compiled objects share.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Dag {
class Bucket;
class ICamera;
class IDrawable;
class Sorter;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Shader {
class ICompiled;
class VariableSet;
} // namespace Vl::Orrel::Shader

namespace Vl::Orrel::Shader::Shaders {

// Takes the one light nearest to the drawable from the sorter, writes its values into the
// per-instance set (GenerateLights, so the light values carry the index 0) and adds the
// compiled object with the set to the bucket. With no light in reach, "LightColor0" is black.
void SubmitWithNearestLight(Vl::Orrel::Shader::ICompiled& compiled,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                            boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                            boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                            boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);

} // namespace Vl::Orrel::Shader::Shaders
