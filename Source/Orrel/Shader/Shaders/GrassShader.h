#pragma once
// The grass shader: populates the surface of the mesh it is bound to with upright grass blades
// and draws them (not the mesh) with the vertex and fragment programs named by "VertexProgram"
// and "FragmentProgram", alpha-tested and without culling. "Density" blades stand on every
// triangle, "Size" wide and "Height" high; "Universe" names the universe whose first pass the
// grass is drawn in (the grass shader class's own universe).

#include "Orrel/Shader/Shaders/GrassGeometry.h"
#include "Orrel/Shader/Shaders/ShaderActor.h"
#include "Orrel/Shader/Shaders/ShaderType.h"

#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Shader::Shaders {

class GrassShader : public ShaderActor {
    VL_TYPE_DECLARATION(GrassShader)
public:
    // Description "Populates a given mesh surface with grass blowing in the wind.".
    GrassShader();

    const Vl::Core::Reflection::IType& GetType() const override;

    // The grass shader class's universe, shared by every grass shader and GrassCompiled and
    // separate from the default shader's.
    static ClassUniverse& GetGrassClassUniverse();

    // "Height", "Size", "Density": read by the next configuration's technique only.
    const GrassSettings& GetSettings() const { return mSettings; }
    GrassSettings& Settings() { return mSettings; }

protected:
    // The fragment program's inputs, then "TriangleList", then "VertexPosition": the vertex
    // program runs on the generated blades, so its inputs are not asked of the mesh.
    void AddRequirements(std::vector<VariableDesc>& requirements) override;
    // Appends one GrassTechnique with the programs and the grass values as they stand.
    void CreateTechniques() override;
    ClassUniverse* GetClassUniverse() override;

private:
    GrassSettings mSettings;
};

// Properties "FragmentProgram", "VertexProgram", "Density" (int), "Size" (float), "Height"
// (float), "Universe"; interface IShader.
class GrassShader::GrassShaderType : public ShaderType<GrassShader> {
public:
    GrassShaderType()
    {
        AddProgramProperties();
        AddProperty(
            "Density", [](const GrassShader& s) { return boost::any(s.GetSettings().density); },
            [](GrassShader& s, const boost::any& v) {
                s.Settings().density = boost::any_cast<const int&>(v);
            });
        AddProperty(
            "Size", [](const GrassShader& s) { return boost::any(s.GetSettings().size); },
            [](GrassShader& s, const boost::any& v) {
                s.Settings().size = boost::any_cast<const float&>(v);
            });
        AddProperty(
            "Height", [](const GrassShader& s) { return boost::any(s.GetSettings().height); },
            [](GrassShader& s, const boost::any& v) {
                s.Settings().height = boost::any_cast<const float&>(v);
            });
        AddUniverseProperty();
    }
};

} // namespace Vl::Orrel::Shader::Shaders
