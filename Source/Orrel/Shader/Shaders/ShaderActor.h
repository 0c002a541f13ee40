#pragma once
// The frame of the shader actors: an actor offering IShader whose configuration looks up its
// vertex and fragment programs by the actors that provide them, builds its requirement list,
// reads its program parameters, makes its techniques and binds its class universe.
//
// A shader class derives from it, passes its description, makes its techniques in
// CreateTechniques and, when it has a "Universe" key, answers its process-wide class universe
// from GetClassUniverse. Its nested type derives from ShaderType (ShaderType.h).

#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/ProgramParams.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"

#include <boost/intrusive_ptr.hpp>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vl::Orrel::Dag {
class IUniverse;
}

namespace Vl::Orrel::Rendering {
struct ParameterDesc;
}

namespace Vl::Orrel::Shader::Shaders {

class ClassUniverse;

class ShaderActor : public Vl::Core::Engine::Actor, public Vl::Orrel::Shader::IShader {
public:
    explicit ShaderActor(std::string description);
    ShaderActor(const ShaderActor&) = delete;
    ShaderActor& operator=(const ShaderActor&) = delete;
    ~ShaderActor() override;

    // The shader Configure sequence: the actor's Configure; then, unless reload is true, the
    // program lookups (fragment, then vertex), AddRequirements, ReadParameters,
    // CreateTechniques and the universe binding. Every configuration with reload false adds
    // its requirements and techniques to those already there.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // --- IShader
    const std::string& GetDescription() const override;
    const std::vector<VariableDesc>& GetRequirements() const override;
    const std::vector<boost::intrusive_ptr<ITechnique>>& GetTechniques() const override;

    // --- Properties ("FragmentProgram", "VertexProgram", "Universe").
    const Vl::Core::Engine::Identifier& GetFragmentProgramId() const { return mFragmentProgramId; }
    void SetFragmentProgramId(const Vl::Core::Engine::Identifier& id) { mFragmentProgramId = id; }
    const Vl::Core::Engine::Identifier& GetVertexProgramId() const { return mVertexProgramId; }
    void SetVertexProgramId(const Vl::Core::Engine::Identifier& id) { mVertexProgramId = id; }
    const Vl::Core::Engine::Identifier& GetUniverseId() const { return mUniverseId; }
    void SetUniverseId(const Vl::Core::Engine::Identifier& id) { mUniverseId = id; }

    // The programs found at configuration (null when not found) and the parameters read.
    const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& GetFragmentProgram() const;
    const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& GetVertexProgram() const;
    const ProgramParams& GetParameters() const { return mPrograms.parameters; }

    // Program lookup: the program that the actor with the identifier hands out as an
    // IProgramProvider; null when no live actor has the identifier, when it offers no
    // IProgramProvider or when it has no program.
    static boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    LookUpProgram(const Vl::Core::Engine::Identifier& reference);

protected:
    // Requirement list step. The default appends "TriangleList", then puts the program
    // inputs in front (InsertProgramInputs): fragment inputs, vertex inputs, "TriangleList".
    virtual void AddRequirements(std::vector<VariableDesc>& requirements);
    // Puts the vertex program's inputs at the front, then the fragment program's in front of
    // them (a fragment program has none), each when the program is present.
    void InsertProgramInputs(std::vector<VariableDesc>& requirements) const;
    // Program parameter step: ReadShaderParameters of the chunk ("Param" children).
    virtual void ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk);
    // Technique creation step: append to mTechniques.
    virtual void CreateTechniques() = 0;
    // The class universe that the universe binding writes; null for a class without one.
    virtual ClassUniverse* GetClassUniverse();

    // Logs an error naming the shader, the key and the reference when a given reference
    // yields no program; nothing for an empty reference or a found program.
    void ReportMissingProgram(const char* key, const Vl::Core::Engine::Identifier& reference,
                              const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program) const;

    // Refuses a configured value that is not finite (a NaN or an infinite component), which
    // would make the effect vanish or go black without a word: throws
    // Vl::Core::Debug::Exception "<kind> '<id>': "<key>" is <value>; it must be <what>", the
    // value's components separated by ';' ("nan", "inf" and "-inf" for the others).
    void RequireFinite(const std::string& kind, const char* key, std::initializer_list<float> values) const;

    // Logs a warning naming the shader and its "Universe" reference when no universe was
    // found for it (`consequence` says what the shader then leaves undone).
    void ReportMissingUniverse(const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe,
                               const char* consequence) const;

    // The vertex program's parameter of that name, which the shader needs for its technique.
    // When the vertex program is there but does not declare it, logs a warning naming the
    // shader, the program and the parameter (a mesh drawn with the shader then fails to find a
    // technique, a message that would otherwise blame the hardware) and answers null.
    const Vl::Orrel::Rendering::ParameterDesc* FindRequiredVertexParameter(const std::string& name) const;

    // The programs with a copy of the parameters, for a technique.
    ProgramSet MakeProgramSet() const;
    // The vertex program's parameter of that name; null without a vertex program or parameter.
    const Vl::Orrel::Rendering::ParameterDesc* FindVertexParameter(const std::string& name) const;

    Vl::Core::Engine::Identifier mFragmentProgramId;
    Vl::Core::Engine::Identifier mVertexProgramId;
    ProgramSet mPrograms; // fragment, vertex and the configured parameters
    std::vector<boost::intrusive_ptr<ITechnique>> mTechniques;
    std::vector<VariableDesc> mRequirements;
    std::string mDescription;
    Vl::Core::Engine::Identifier mUniverseId;
};

} // namespace Vl::Orrel::Shader::Shaders
