#pragma once
// A shader technique bound to one variable set on one device: what the scene graph draws.

#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Dag {
class Bucket;
class IDrawable;
class ICamera;
class Sorter;
}

namespace Vl::Orrel::Shader {

class VariableSet;

class ICompiled : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the bucket's ordering key: 1 for the sky, 0 for every other compiled object.
    virtual int GetSortKey() const = 0;
    // Slot 1: hands the per-instance variables and the shader's own parameters to the programs.
    virtual void Apply(boost::shared_ptr<VariableSet>& perInstance) = 0;
    // Slot 2: called by the owning drawable when the culler asks it to render, once per pass:
    // adds the object with its per-instance set to the bucket where its pass calls for it.
    virtual void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                        boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                        boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                        boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                        boost::shared_ptr<VariableSet>& perInstance) = 0;
    // Slot 3: activates its buffers and has the device draw its primitives in every pass.
    virtual void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) = 0;
};

} // namespace Vl::Orrel::Shader
