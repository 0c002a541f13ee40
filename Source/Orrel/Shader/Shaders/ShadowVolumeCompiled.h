#pragma once
// The shadow-volume shader's compiled object: drawn normally in the first pass like the default
// shader's; in the second pass it draws its shadow volume into the stencil buffer (depth-fail
// counting), and the last caster of the frame darkens the stencilled pixels with one quad.

#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramCompiled.h"

namespace Vl::Orrel::Dag {
class IUniverse;
}

class ShadowVolumeCompiled : public Vl::Orrel::Shader::Shaders::ProgramCompiled {
public:
    // The built-in programs; each is null when it did not compile.
    struct BuiltIns {
        boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> directional;
        boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> point;
        boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> volume;
    };

    // With at least one user program: seeds the user programs, builds the mesh buffers and the
    // shadow-volume geometry of the set (their exceptions pass through). Without one: no
    // buffers and no geometry.
    ShadowVolumeCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                         boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                         const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                         const BuiltIns& builtIns,
                         const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe);
    ~ShadowVolumeCompiled() override;

    // Pass 0: the nearest light's values, into the bucket, and a second pass that admits only
    // shadow-volume objects is requested. Pass 1: the shadow volume (see the class comment).
    // Other passes: nothing. Without a universe the pass cannot be told: the object is drawn
    // like a default one while the bucket admits every class, and casts no shadow.
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance) override;

    // The shadow-volume geometry's buffers (empty without user programs).
    const Vl::Orrel::Shader::Shaders::BufferPair& GetShadowBuffers() const { return mShadow; }

private:
    void SubmitCaster(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                      boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                      boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                      boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                      boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);
    void DrawVolume(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                    boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);
    // The two stencil draws of the volume with the extrusion program; `mirrored`: the caster's
    // world matrix mirrors it, and its faces are culled the other way round.
    void StencilVolume(boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& extrusion,
                       bool mirrored);

    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    BuiltIns mBuiltIns;
    Vl::Orrel::Shader::Shaders::BufferPair mShadow;
    // Not counted: the universe holds the meshes that hold this object, so a counted reference
    // would keep both alive for ever. The shader and its technique keep the universe alive.
    Vl::Orrel::Dag::IUniverse* mUniverse;
};
