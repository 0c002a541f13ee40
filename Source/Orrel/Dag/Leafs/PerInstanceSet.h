#pragma once
// The per-instance variable set of a drawn leaf: filled again at every render with the object's
// matrices and the camera's values before the compiled objects are submitted with it.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Matrix4x4.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Dag {
class ICamera;
class IDrawable;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Dag::Leafs {

// The set is kept and reused from frame to frame. What the compiled objects add to it while they
// are submitted (the nearest light's values) is dropped at the next fill, so a light that has
// gone, was deactivated or culled away leaves no values behind; the matrices and camera values
// are overwritten in place.
class VL_DAG_API PerInstanceSet {
public:
    // A new empty set.
    PerInstanceSet();

    // Drops the variables added after the last fill, then writes GenerateMatrices (world, the
    // camera's view, projection and infinite projection) and GenerateCamera. A null camera gives
    // identity view and projections and no camera values.
    void Fill(const Vl::Core::Math::Matrix4x4<float>& world, boost::intrusive_ptr<ICamera>& camera,
              const boost::intrusive_ptr<IDrawable>& drawable);

    // The set itself (shared with the bucket until it is drawn).
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& Get() { return mSet; }

private:
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> mSet;
    // The number of variables right after the last fill: the per-object values.
    std::size_t mFilledCount = 0;
};

} // namespace Vl::Orrel::Dag::Leafs
