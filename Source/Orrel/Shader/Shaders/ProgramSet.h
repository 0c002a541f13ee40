#pragma once
// The programs of a technique or compiled object with the shader's configured parameters, and
// the steps that every program-based compiled object takes with them.

#include "Orrel/Shader/ProgramParams.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Vl::Orrel::Rendering {
class IDevice;
class IProgram;
}

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Shader::Shaders {

// Either program may be null. A copy shares the program objects and copies the parameter maps
// (texture objects are shared by reference).
struct ProgramSet {
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> fragment;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> vertex;
    ProgramParams parameters;
    // The identifiers of the actors the programs came from, for warnings about them.
    std::string fragmentName;
    std::string vertexName;

    bool HasBoth() const { return fragment && vertex; }
    bool HasAny() const { return fragment || vertex; }

    // Parameter seeding: the configured parameters to the fragment program, then to the vertex
    // program, each when present.
    void Seed();

    // Apply sequence: the per-instance set to the fragment program, then to the vertex program,
    // then Seed again (another shader's object may have given the same program objects its own
    // values since), then BindShadowMap. Throws "Unable to set parameters for a non existant
    // shader program." when either program is missing.
    void Apply(boost::shared_ptr<VariableSet>& perInstance);

    // Hands this frame's shadow map (ShadowMapShader::GetFrameMap), filtered bilinearly, to each
    // present program that declares "ShadowMap", whatever shader draws with it: a receiver
    // reads this frame's casters or a cleared map, never a texture left bound by another draw.
    // A program that declares "ShadowMapMatrix" gets the object's world matrix (from the set)
    // times the matrix of the light the map was rendered from: object space to the map's
    // texture range, which "LightMatrix0" is only when the object's nearest light is that light.
    void BindShadowMap(VariableSet& perInstance);

    // Two-program pass loop: for each vertex pass, for each fragment pass, Begin both, draw
    // primitives 0 .. primitiveCount - 1, End the fragment pass; End the vertex pass after its
    // fragment passes. Both programs must be present.
    void DrawPasses(Vl::Orrel::Rendering::IDevice& device, int primitiveCount);
};

} // namespace Vl::Orrel::Shader::Shaders
