#pragma once
// The shadow-map shader's compiled object. The first one submitted in a frame renders the scene
// from its nearest light into the process-wide shadow map, during which every shadow-map object
// draws itself at once as a black silhouette and nothing else is drawn: the map holds what
// casts. Afterwards each is drawn with its own programs, which receive the shadow map as the
// texture "ShadowMap" (as every program that declares it does, whatever its shader).

#include "Orrel/Shader/Shaders/ProgramCompiled.h"

namespace Vl::Orrel::Dag {
class ICamera;
class IUniverse;
}

class ShadowMapCompiled : public Vl::Orrel::Shader::Shaders::ProgramCompiled {
public:
    // The built-in silhouette programs; each is null when it did not compile.
    struct Occluder {
        boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> vertex;
        boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> fragment;
    };

    // With at least one user program: seeds the user programs, builds the mesh buffers (their
    // exceptions pass through), restarts the frame state and makes the light camera, which
    // projects as "LightMatrix0" does. Without one: no buffers and no light camera.
    ShadowMapCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                      boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                      const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                      const Occluder& occluder,
                      const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe);
    ~ShadowMapCompiled() override;

    // By the frame state: not rendered -> renders the shadow map, then as ready; rendering ->
    // draws the silhouette at once and adds nothing; ready -> the nearest light's values and
    // into the bucket.
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance) override;

    // The camera placed at the light for the shadow map (null without user programs).
    const boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& GetLightCamera() const { return mLightCamera; }

private:
    void RenderShadowMap(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                         boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                         boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                         boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);
    void RenderFromLight(const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& light,
                         boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                         boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                         boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);
    void DrawSilhouette(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance);

    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    Occluder mOccluder;
    // Not counted: the universe holds the meshes that hold this object, so a counted reference
    // would keep both alive for ever. The shader and its technique keep the universe alive.
    Vl::Orrel::Dag::IUniverse* mUniverse;
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> mLightCamera;
};
