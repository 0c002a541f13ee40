/*
 * Runs the configuration that every shader actor shares. After the base Configure, it resolves the
 * fragment and vertex identifiers to programs, logs broken references, builds the requirement list
 * and reads parameters into mPrograms. It then has the subclass create techniques and binds the
 * class universe. The subclass hooks run in a fixed order: AddRequirements needs the programs, and
 * CreateTechniques needs the parameters already read, so that MakeProgramSet hands each technique
 * the complete set. The report helpers log and carry on, while RequireFinite throws and stops the
 * configuration.
 */
#include "Orrel/Shader/Shaders/ShaderActor.h"

#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/IProgramProvider.h"
#include "Orrel/Shader/ShaderParameters.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/StandardNames.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace Vl::Orrel::Shader::Shaders {

ShaderActor::ShaderActor(std::string description) : mDescription(std::move(description)) {}

ShaderActor::~ShaderActor() = default;

void ShaderActor::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // A reload stops after Actor::Configure, so the requirement and technique lists are not
    // appended to a second time.
    if (reload) {
        return;
    }
    // An identifier with no program provider behind it leaves the program null.
    // ReportMissingProgram then tells this apart from an identifier that was never set.
    mPrograms.fragment = LookUpProgram(mFragmentProgramId);
    mPrograms.vertex = LookUpProgram(mVertexProgramId);
    ReportMissingProgram("FragmentProgram", mFragmentProgramId, mPrograms.fragment);
    ReportMissingProgram("VertexProgram", mVertexProgramId, mPrograms.vertex);
    // The names are kept even when the program is null, so FindRequiredVertexParameter's warning
    // can still name the program.
    mPrograms.fragmentName = mFragmentProgramId.GetText();
    mPrograms.vertexName = mVertexProgramId.GetText();
    // Runs after both lookups, because InsertProgramInputs reads the parameters of the programs
    // that were found.
    AddRequirements(mRequirements);
    ReadParameters(chunk);
    CreateTechniques();
    // Only a subclass that overrides GetClassUniverse gets a binding; the default here answers
    // null.
    if (ClassUniverse* universe = GetClassUniverse()) {
        universe->Bind(mUniverseId);
    }
}

void ShaderActor::ReportMissingProgram(
    const char* key, const Vl::Core::Engine::Identifier& reference,
    const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program) const
{
    // A null reference means the key was never set, which is not reported.
    if (program || reference.IsNull()) {
        return;
    }
    // Drawing with the shader fails later with a message that names neither the shader nor the
    // program: say which reference is broken now, while the scene is being configured.
    const std::string head = "Error: shader '" + GetId().GetText() + "': \"" + key + "\" '" +
                             reference.GetText() + "' ";
    // The actor is looked up again to separate an identifier that names no provider from a
    // provider whose GetProgram gave null.
    const bool provides = bool(Vl::Core::Reflection::QueryInterfaceOf<IProgramProvider>(
        Vl::Core::Engine::FindActor(reference)));
    VL_LOG(2, head + (provides ? "has no program (its source is missing or does not compile)"
                               : "names no program actor") +
                  "; the shader cannot draw.");
}

void ShaderActor::RequireFinite(const std::string& kind, const char* key,
                                std::initializer_list<float> values) const
{
    // When every value is finite, the method returns without building any text.
    if (std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); })) {
        return;
    }
    std::string text;
    // A separator goes before every value except the first. For example, {1.5, NaN, -inf} gives
    // "1.5;nan;-inf".
    for (const float value : values) {
        if (!text.empty()) {
            text += ';';
        }
        if (std::isnan(value)) {
            text += "nan";
        } else if (std::isinf(value)) {
            text += value > 0.0f ? "inf" : "-inf";
        } else {
            std::ostringstream number;
            number << value;
            text += number.str();
        }
    }
    // The wording follows the count: one value asks for a finite number, and several ask for
    // finite numbers.
    VL_THROW(kind + " '" + GetId().GetText() + "': \"" + key + "\" is " + text + "; it must be " +
             (values.size() == 1 ? "a finite number" : "finite numbers"));
}

const std::string& ShaderActor::GetDescription() const
{
    return mDescription;
}

const std::vector<VariableDesc>& ShaderActor::GetRequirements() const
{
    return mRequirements;
}

const std::vector<boost::intrusive_ptr<ITechnique>>& ShaderActor::GetTechniques() const
{
    return mTechniques;
}

const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& ShaderActor::GetFragmentProgram() const
{
    return mPrograms.fragment;
}

const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& ShaderActor::GetVertexProgram() const
{
    return mPrograms.vertex;
}

boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
ShaderActor::LookUpProgram(const Vl::Core::Engine::Identifier& reference)
{
    boost::intrusive_ptr<IProgramProvider> provider =
        Vl::Core::Reflection::QueryInterfaceOf<IProgramProvider>(
            Vl::Core::Engine::FindActor(reference));
    // Both "no provider" and "provider without a program" come back as null here, so callers
    // cannot tell them apart from this result alone.
    return provider ? provider->GetProgram() : nullptr;
}

void ShaderActor::AddRequirements(std::vector<VariableDesc>& requirements)
{
    // TriangleList is appended first, so the program inputs that are inserted at the front end up
    // ahead of it.
    requirements.push_back(TriangleListDesc());
    InsertProgramInputs(requirements);
}

void ShaderActor::InsertProgramInputs(std::vector<VariableDesc>& requirements) const
{
    if (mPrograms.vertex) {
        const std::vector<VariableDesc> inputs = GetProgramParameters(mPrograms.vertex);
        requirements.insert(requirements.begin(), inputs.begin(), inputs.end());
    }
    if (mPrograms.fragment) {
        const std::vector<VariableDesc> inputs = GetProgramParameters(mPrograms.fragment);
        // This insert also goes to the front, after the vertex inputs were placed. With vertex
        // inputs {A} and fragment inputs {B}, the list becomes B, A, TriangleList.
        requirements.insert(requirements.begin(), inputs.begin(), inputs.end());
    }
}

void ShaderActor::ReadParameters(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk)
{
    // A null chunk leaves the parameters as they were.
    if (chunk) {
        ReadShaderParameters(chunk, mPrograms.parameters);
    }
}

ClassUniverse* ShaderActor::GetClassUniverse()
{
    return nullptr;
}

ProgramSet ShaderActor::MakeProgramSet() const
{
    return mPrograms;
}

const Vl::Orrel::Rendering::ParameterDesc*
ShaderActor::FindVertexParameter(const std::string& name) const
{
    if (!mPrograms.vertex) {
        return nullptr;
    }
    const auto& parameters = mPrograms.vertex->GetParameters();
    // find leaves the parameter map unchanged when the name is missing, and the result is then
    // null.
    const auto found = parameters.find(name);
    return found == parameters.end() ? nullptr : &found->second;
}

const Vl::Orrel::Rendering::ParameterDesc*
ShaderActor::FindRequiredVertexParameter(const std::string& name) const
{
    const Vl::Orrel::Rendering::ParameterDesc* found = FindVertexParameter(name);
    // When there is no vertex program, the method answers null without a warning. A vertex
    // reference that was set but found nothing was already logged by ReportMissingProgram.
    if (!found && mPrograms.vertex) {
        VL_LOG(1, "Warning: shader '" + GetId().GetText() + "': vertex program '" + mPrograms.vertexName +
                      "' declares no \"" + name +
                      "\" parameter, so the shader has no technique; a mesh drawn with it fails with "
                      "\"Unable to find a valid shader technique for the given hardware.\"");
    }
    return found;
}

void ShaderActor::ReportMissingUniverse(const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe,
                                        const char* consequence) const
{
    if (universe) {
        return;
    }
    const std::string head = "Warning: shader '" + GetId().GetText() + "' ";
    // The message separates an unset "Universe" key from one that names something other than a
    // universe. With id "Sky" it reads: names "Universe" 'Sky', which is no universe; followed by
    // the consequence.
    VL_LOG(1, head + (mUniverseId.IsNull() ? std::string("names no \"Universe\"")
                                           : "names \"Universe\" '" + mUniverseId.GetText() +
                                                 "', which is no universe") +
                  "; " + consequence + ".");
}

} // namespace Vl::Orrel::Shader::Shaders
