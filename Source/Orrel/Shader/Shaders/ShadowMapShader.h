#pragma once
// The shadow-map shader: once per frame, at the first submission of a mesh drawn with it, the
// scene is rendered from the light nearest to that mesh into one process-wide 512 x 512 render
// target, in which the shadow-map meshes appear as black silhouettes. Every shadow-map mesh is
// then drawn with its own programs, which receive that picture as the texture "ShadowMap".

#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Dag {
class IUniverse;
}

namespace Vl::Orrel::Rendering {
class IDevice;
class ITexture;
}

namespace Vl::Orrel::Shader::Shaders {

class ShadowMapShader : public ShaderActor {
    VL_TYPE_DECLARATION(ShadowMapShader)
public:
    // Progress of the shadow map in the current frame.
    enum FrameState { NotRendered = 0, Rendering = 1, Ready = 2 };

    // The state that every shadow-map shader and compiled object of the process shares.
    struct SharedState {
        boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> shadowMap;
        int frameState = NotRendered;
        // The map holds a picture rendered from a light since it was last cleared.
        bool holdsPicture = false;
        // The map was cleared at least once since it was made (a new target holds anything).
        bool cleared = false;
        // World space to the map's texture range for the light the map was last rendered from
        // (LightViewToTexture of that light): "ShadowMapMatrix" is an object's world matrix
        // times this, whichever light is nearest to the object.
        Vl::Core::Math::Matrix4x4<float> lightToTexture;
    };

    // The shadow map's size in pixels, whatever the back buffer's.
    static constexpr int kShadowMapSize = 512;
    // What the map holds where nothing casts: opaque white, whatever the scene's clear colour,
    // so that a silhouette (0, 0, 0, 0) differs from it in every channel and a receiver may
    // test the colour or the alpha.
    static inline const Vl::Core::Math::Vector4<float> kBackground{1.0f, 1.0f, 1.0f, 1.0f};

    // Clears the device's current render target to kBackground, depth 1 and stencil 0. The
    // device keeps these clear values: the universe sets its own again before it clears.
    static void ClearTarget(Vl::Orrel::Rendering::IDevice& device);

    // Description "Implements full scene shadowing based on shadow maps.".
    ShadowMapShader();
    ~ShadowMapShader() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Configure of the frame; then, unless reload is true and while the process has no shadow
    // map, creates it on the current device (a 32-bit ARGB render target with a 24-bit depth,
    // 8-bit stencil surface). Without a current device, or when the device makes no texture,
    // the next shadow-map shader configured tries again.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // A new frame: the shadow map is rendered again at the next submission. A map that holds an
    // earlier frame's picture is cleared first, so that a frame in which no shadow-map mesh
    // submits (none in view) gives its receivers an empty map, not the last frame's casters.
    void Update(float seconds) override;

    // The universe found at the last configuration, or null.
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& GetUniverse() const { return mUniverse; }

    static SharedState& GetSharedState();
    // The map that programs declaring "ShadowMap" read in this frame: the one that this
    // frame's casters were rendered into, or, when none was rendered yet, the map cleared to
    // kBackground (nothing casts), never an earlier frame's picture nor a target
    // that was never cleared. Makes the map on the current device when no shadow-map shader
    // did. Null without a current device or when the device makes no target.
    static boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> GetFrameMap();
    // Drops the shadow map and restarts the frame state (for a host that shuts its device down
    // before the process ends).
    static void ResetSharedState();

protected:
    // Finds the universe, then appends one ShadowMapTechnique.
    void CreateTechniques() override;

private:
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice; // the device of the shadow map
};

// Properties "FragmentProgram", "VertexProgram", "Universe"; interface IShader.
class ShadowMapShader::ShadowMapShaderType : public ShaderType<ShadowMapShader> {
public:
    ShadowMapShaderType()
    {
        AddProgramProperties();
        AddUniverseProperty();
    }
};

} // namespace Vl::Orrel::Shader::Shaders
