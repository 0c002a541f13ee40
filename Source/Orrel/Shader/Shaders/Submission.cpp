#include "Orrel/Shader/Shaders/Submission.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/ShaderUtility.h"

#include <vector>

namespace Vl::Orrel::Shader::Shaders {

void SubmitWithNearestLight(Vl::Orrel::Shader::ICompiled& compiled,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                            boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                            boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                            boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                            boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>> lights =
        sorter->GetNearestLights(drawable, 1);
    GenerateLights(lights, drawable, camera, perInstance);
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(&compiled);
    bucket->Add(self, perInstance);
}

} // namespace Vl::Orrel::Shader::Shaders
