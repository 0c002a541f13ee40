#pragma once
// The shadow-volume shader: meshes are drawn normally in the first render pass, and every such
// mesh casts a stencil shadow in a second pass that the shader makes the universe render in the
// same frame. "ShadowColor" and "ShadowMode" ("Point" or "Directional") of the shader
// configured last apply to every shadow-volume mesh.

#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Math/Vector4.h"
#include "Core/Reflection/ClassType.h"

#include <string>

namespace Vl::Orrel::Dag {
class IUniverse;
}

namespace Vl::Orrel::Shader::Shaders {

class ShadowVolumeShader : public ShaderActor {
    VL_TYPE_DECLARATION(ShadowVolumeShader)
public:
    // Shadow modes, process-wide.
    enum Mode { NoMode = 0, PointMode = 1, DirectionalMode = 2 };

    // The state that every shadow-volume shader and compiled object of the process shares.
    struct SharedState {
        int mode = NoMode;
        Vl::Core::Math::Vector4<float> color;
        int submittedCasters = 0; // first-pass submissions since the last darkening quad
        int drawnCasters = 0;     // volumes drawn in the second pass since the last quad
        int lastPass = 0;         // the pass of the last submission, to tell a new frame
    };

    // Description "Implements full scene shadowing based on shadow volumes.".
    ShadowVolumeShader();
    ~ShadowVolumeShader() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Configure of the frame; then, unless reload is true, the process-wide colour becomes
    // ShadowColor and the mode follows ShadowMode ("Point" 1, "Directional" 2, any other text
    // leaves it as it was).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Does nothing.
    void Update(float seconds) override;

    const Vl::Core::Math::Vector4<float>& GetShadowColor() const { return mShadowColor; }
    void SetShadowColor(const Vl::Core::Math::Vector4<float>& color) { mShadowColor = color; }
    const std::string& GetShadowMode() const { return mShadowMode; }
    void SetShadowMode(const std::string& mode) { mShadowMode = mode; }
    // The universe found at the last configuration, or null.
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& GetUniverse() const { return mUniverse; }

    static SharedState& GetSharedState();

protected:
    // Program inputs, "TriangleList", "EdgeList", "FaceNormalList", "EdgeTriangleList".
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // Finds the universe, then appends one ShadowVolumeTechnique.
    void CreateTechniques() override;

private:
    Vl::Core::Math::Vector4<float> mShadowColor{0.0f, 0.0f, 0.0f, 0.3f};
    std::string mShadowMode = "Directional";
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
};

// Properties "FragmentProgram", "VertexProgram", "Universe", "ShadowColor", "ShadowMode";
// interface IShader.
class ShadowVolumeShader::ShadowVolumeShaderType : public ShaderType<ShadowVolumeShader> {
public:
    ShadowVolumeShaderType()
    {
        AddProgramProperties();
        AddUniverseProperty();
        AddProperty(
            "ShadowColor",
            [](const ShadowVolumeShader& c) { return boost::any(c.GetShadowColor()); },
            [](ShadowVolumeShader& c, const boost::any& v) {
                c.SetShadowColor(boost::any_cast<const Vl::Core::Math::Vector4<float>&>(v));
            });
        AddProperty(
            "ShadowMode", [](const ShadowVolumeShader& c) { return boost::any(c.GetShadowMode()); },
            [](ShadowVolumeShader& c, const boost::any& v) {
                c.SetShadowMode(boost::any_cast<const std::string&>(v));
            });
    }
};

} // namespace Vl::Orrel::Shader::Shaders
