#include "Orrel/Shader/ProgramUtility.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Shader/UnpackVertexElements.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Debug/Report.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/TypeOf.h"

#include <set>
#include <typeinfo>

namespace Vl::Orrel::Shader {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IProgram;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;

namespace {

const char* const NullProgramMessage = "Unable to set parameters for a non existant shader program.";

// The shader utility functions report from this source.
const char* const UtilitySource = "Orrel\\Shader\\Utility";

const char* TypeText(int type)
{
    switch (type) {
    case ParameterType::Float:
        return "float";
    case ParameterType::Float4:
        return "float4";
    case ParameterType::Float4x4:
        return "float4x4";
    case ParameterType::Texture:
        return "texture";
    default:
        return "unknown";
    }
}

// True when a parameter takes `available` values of `type` without reading past them.
bool Fits(const ParameterDesc& desc, int type, int available)
{
    return desc.type == type && desc.count >= 1 && desc.count <= available;
}

// The warnings given so far, so that each is given once (until ForgetProgramWarnings).
struct ReportedWarnings {
    std::set<std::string> misfits;
    std::set<std::string> notArrays;
    std::set<std::string> engineValues;
};

ReportedWarnings& Reported()
{
    static ReportedWarnings reported;
    return reported;
}

// Parameters are set every frame: a misfit is reported once per parameter shape, not per call.
void WarnMisfit(const ParameterDesc& desc, const std::string& given, int available)
{
    std::set<std::string>& reported = Reported().misfits;
    const std::string key = desc.name + '|' + std::to_string(desc.type) + '|' +
                            std::to_string(desc.count) + '|' + given + '|' +
                            std::to_string(available);
    if (!reported.insert(key).second) {
        return;
    }
    VL_LOG(1, "Warning: program parameter \"" + desc.name + "\" (" + TypeText(desc.type) + " x " +
                  std::to_string(desc.count) + ") does not fit the value given (" + given +
                  " x " + std::to_string(available) + "); the parameter is not set.");
}

// A variable whose description names an element type it does not hold (a track saved under a
// matrix description, say) is never read; reported once per name.
void WarnNotArray(const VariableDesc& desc)
{
    std::set<std::string>& reported = Reported().notArrays;
    if (!reported.insert(desc.Name + '|' + desc.ElementType).second) {
        return;
    }
    VL_LOG(1, "Warning: shader variable \"" + desc.Name + "\" is not an array of " +
                  desc.ElementType + " elements; the parameter is not set.");
}

// The elements of the variable as a pointer to T when it is an array of T (available: its
// element count), else null (available: -1).
template <class T>
T* TypedElements(IVariable& variable, int& available)
{
    auto* typed = dynamic_cast<Variable<T>*>(&variable);
    if (typed == nullptr) {
        available = -1;
        return nullptr;
    }
    T* data = typed->GetElements();
    available = data != nullptr ? typed->GetSize() : 0;
    return data;
}

// The parameter type of a value the engine hands out, or -1 for a value of no parameter type.
int HeldType(const boost::any& value)
{
    const std::type_info& held = value.type();
    if (held == typeid(float*)) {
        return ParameterType::Float;
    }
    if (held == typeid(Vector4<float>*)) {
        return ParameterType::Float4;
    }
    if (held == typeid(Matrix4x4<float>*)) {
        return ParameterType::Float4x4;
    }
    if (held == typeid(boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>)) {
        return ParameterType::Texture;
    }
    return -1;
}

// The program's parameter of that name, or null.
const ParameterDesc* FindParameter(const std::map<std::string, ParameterDesc>& parameters,
                                   const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? nullptr : &found->second;
}

} // namespace

boost::intrusive_ptr<IProgram> CompileProgram(const std::string& source, const std::string& backend,
                                              boost::intrusive_ptr<Rendering::IDevice>& device)
{
    VL_ASSERT(device);
    std::vector<std::string> errors;
    boost::intrusive_ptr<IProgram> program = device->Compile(source, backend, errors);
    if (program) {
        return program;
    }
    VL_LOG_AT(1, UtilitySource, 53,
              "Unable to compile hardware shader program for the given rendering device.");
    VL_LOG_AT(1, UtilitySource, 55, "Backend: " + backend);
    VL_LOG_AT(1, UtilitySource, 56, "Error(s) detected: ");
    for (const std::string& error : errors) {
        VL_LOG_AT(1, UtilitySource, 59, error);
    }
    VL_LOG_AT(1, UtilitySource, 61, "Source Code: ");
    VL_LOG_AT(1, UtilitySource, 62, source);
    return nullptr;
}

std::vector<VariableDesc> GetProgramParameters(const boost::intrusive_ptr<IProgram>& program)
{
    if (!program || program->GetType() != IProgram::Type::Vertex) {
        return {};
    }
    return UnpackVertexElements(program->GetVertexElements());
}

void SetProgramParameters(boost::intrusive_ptr<IProgram>& program, ProgramParams& params)
{
    if (!program) {
        VL_THROW_AT(UtilitySource, 72, NullProgramMessage);
    }
    const std::map<std::string, ParameterDesc>& parameters = program->GetParameters();

    for (auto& [name, texture] : params.Textures) {
        const ParameterDesc* desc = FindParameter(parameters, name);
        if (desc == nullptr) {
            continue; // the program would ignore it
        }
        if (desc->type != ParameterType::Texture) {
            WarnMisfit(*desc, "texture", 1);
            continue;
        }
        boost::any value(texture.Texture);
        program->SetParameter(name, value);
        program->SetTextureFilter(name, texture.Filter, texture.Mipmap);
    }
    for (auto& [name, number] : params.Floats) {
        const ParameterDesc* desc = FindParameter(parameters, name);
        if (desc == nullptr) {
            continue;
        }
        if (!Fits(*desc, ParameterType::Float, 1)) {
            WarnMisfit(*desc, "float", 1);
            continue;
        }
        boost::any value(&number);
        program->SetParameter(name, value);
    }
    for (auto& [name, vector] : params.Vectors) {
        const ParameterDesc* desc = FindParameter(parameters, name);
        if (desc == nullptr) {
            continue;
        }
        if (!Fits(*desc, ParameterType::Float4, 1)) {
            WarnMisfit(*desc, "float4", 1);
            continue;
        }
        boost::any value(&vector);
        program->SetParameter(name, value);
    }
}

void SetProgramParameters(boost::shared_ptr<VariableSet>& set, boost::intrusive_ptr<IProgram>& program)
{
    if (!program) {
        VL_THROW_AT(UtilitySource, 254, NullProgramMessage);
    }
    if (!set) {
        return;
    }
    const std::map<std::string, ParameterDesc>& parameters = program->GetParameters();
    // Compared per variable, so computed once per call rather than per variable.
    static const std::string FloatName = Vl::Core::Reflection::GetTypeName<float>();
    static const std::string VectorName = Vl::Core::Reflection::GetTypeName<Vector4<float>>();
    static const std::string MatrixName = Vl::Core::Reflection::GetTypeName<Matrix4x4<float>>();

    for (const boost::intrusive_ptr<IVariable>& variable : set->GetVariables()) {
        if (!variable) {
            continue;
        }
        const VariableDesc& desc = variable->GetDescription();
        if (!desc.External) {
            continue;
        }
        const ParameterDesc* parameter = FindParameter(parameters, desc.Name);
        if (parameter == nullptr) {
            continue;
        }
        // The description only names the element type: the memory is passed on only when the
        // variable really is an array of that type (a track or another variable may carry any
        // description), and only as many elements as it holds.
        boost::any value;
        int available = 0;
        int type = 0;
        const char* given = nullptr;
        if (desc.ElementType == FloatName) {
            value = TypedElements<float>(*variable, available);
            type = ParameterType::Float;
            given = "float";
        } else if (desc.ElementType == VectorName) {
            value = TypedElements<Vector4<float>>(*variable, available);
            type = ParameterType::Float4;
            given = "float4";
        } else if (desc.ElementType == MatrixName) {
            value = TypedElements<Matrix4x4<float>>(*variable, available);
            type = ParameterType::Float4x4;
            given = "float4x4";
        } else {
            continue; // other element types are never passed
        }
        if (available == -1) {
            WarnNotArray(desc);
            continue;
        }
        if (!Fits(*parameter, type, available)) {
            WarnMisfit(*parameter, given, available);
            continue;
        }
        program->SetParameter(*parameter, value);
    }
}

bool SetEngineValue(IProgram& program, const std::string& owner, const std::string& name,
                    boost::any values, int available)
{
    const ParameterDesc* desc = FindParameter(program.GetParameters(), name);
    if (desc == nullptr) {
        return false;
    }
    const int type = HeldType(values);
    if (type == -1 || available < 1) {
        return false;
    }
    // A texture is one value whatever the declaration's count says; an array of samplers is
    // never exported.
    const bool fits = type == ParameterType::Texture ? desc->type == type : Fits(*desc, type, available);
    if (!fits) {
        const std::string key = owner + '|' + name + '|' + std::to_string(desc->type) + '|' +
                                std::to_string(desc->count) + '|' + std::to_string(type) + '|' +
                                std::to_string(available);
        if (Reported().engineValues.insert(key).second) {
            VL_LOG(1, "Warning: program \"" + owner + "\": parameter \"" + name + "\" (" +
                          TypeText(desc->type) + " x " + std::to_string(desc->count) +
                          ") does not take the engine's value (" + TypeText(type) + " x " +
                          std::to_string(available) + "); the parameter is not set.");
        }
        return false;
    }
    program.SetParameter(name, values);
    return true;
}

void ForgetProgramWarnings()
{
    Reported() = ReportedWarnings();
}

} // namespace Vl::Orrel::Shader
