/*
 * Provides the submit step that the shader library's compiled objects share, and the class-name
 * check that decides whether a pass's bucket takes them. SubmitWithNearestLight asks the sorter
 * for a light, writes it into the per-instance set and queues the object with that set.
 * CompiledClassName gives the name that BucketTakes looks up in a bucket's filter.
 */
#include "Orrel/Shader/Shaders/Submission.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/SetVariableValue.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/StandardNames.h"

#include "Core/Math/Vector4.h"
#include "Core/Reflection/TypeName.h"

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vl::Orrel::Shader::Shaders {

void SubmitWithNearestLight(Vl::Orrel::Shader::ICompiled& compiled,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                            boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                            boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                            boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    // The count 1 limits the query to the single nearest light.
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>> lights =
        sorter->GetNearestLights(drawable, 1);
    GenerateLights(lights, drawable, camera, perInstance);
    if (lights.empty()) {
        // Programs keep their last uniform values between objects, so a light that is gone
        // would go on lighting through them: with no light in reach the light is black.
        SetVariableValue(LightColorDesc(0), Vl::Core::Math::Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f),
                         perInstance);
    }
    // An intrusive_ptr made from the reference raises the object's reference count, so the
    // bucket's entry holds its own reference.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(&compiled);
    bucket->Add(self, perInstance);
}

std::string CompiledClassName(const Vl::Orrel::Shader::ICompiled& compiled)
{
    // typeid on a reference to a polymorphic base yields the most-derived class, for example
    // SkyCompiled rather than ICompiled, before it is converted to the readable name.
    return Vl::Core::Reflection::ConvertCppTypename(typeid(compiled).name());
}

bool BucketTakes(const Vl::Orrel::Dag::Bucket& bucket, const Vl::Orrel::Shader::ICompiled& compiled)
{
    const std::set<std::string>& filter = bucket.GetFilter();
    // An empty filter admits without building the class name; otherwise the converted name must
    // match one of the filter's entries exactly.
    return filter.empty() || filter.count(CompiledClassName(compiled)) != 0;
}

} // namespace Vl::Orrel::Shader::Shaders
