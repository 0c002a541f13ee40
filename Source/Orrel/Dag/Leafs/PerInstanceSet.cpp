#include "Orrel/Dag/Leafs/PerInstanceSet.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/VariableSet.h"

#include <boost/make_shared.hpp>

namespace Vl::Orrel::Dag::Leafs {

PerInstanceSet::PerInstanceSet() : mSet(boost::make_shared<Vl::Orrel::Shader::VariableSet>()) {}

void PerInstanceSet::Fill(const Vl::Core::Math::Matrix4x4<float>& world,
                          boost::intrusive_ptr<ICamera>& camera,
                          const boost::intrusive_ptr<IDrawable>& drawable)
{
    // The per-object values are the first variables of the set (GenerateMatrices and
    // GenerateCamera find theirs by name and overwrite them); everything after them came from
    // the compiled objects at the last submission.
    Vl::Orrel::Shader::VariableSet::VariableList& variables = mSet->GetVariables();
    if (variables.size() > mFilledCount) {
        variables.resize(mFilledCount);
    }

    Vl::Core::Math::Matrix4x4<float> view;
    Vl::Core::Math::Matrix4x4<float> projection;
    Vl::Core::Math::Matrix4x4<float> infiniteProjection;
    if (camera) {
        view = camera->GetTransform();
        projection = camera->GetProjection();
        infiniteProjection = camera->GetProjectionInfinite();
    }
    Vl::Orrel::Shader::GenerateMatrices(world, view, projection, infiniteProjection, mSet);
    Vl::Orrel::Shader::GenerateCamera(camera, drawable, mSet);
    mFilledCount = mSet->GetVariables().size();
}

} // namespace Vl::Orrel::Dag::Leafs
