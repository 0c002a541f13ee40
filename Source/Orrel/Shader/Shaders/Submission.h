#pragma once
// The Submit sequence that the shader library's compiled objects share.

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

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

// The class name that pass lists and bucket filters name the compiled object by: the converted
// name of its run-time type.
std::string CompiledClassName(const Vl::Orrel::Shader::ICompiled& compiled);

// Whether the bucket's filter admits the compiled object's class (an empty filter admits every
// class), that is whether the pass running now draws what the object adds.
bool BucketTakes(const Vl::Orrel::Dag::Bucket& bucket, const Vl::Orrel::Shader::ICompiled& compiled);

} // namespace Vl::Orrel::Shader::Shaders
