#pragma once
// Reads the recording device's calls as a short trace of the shadow shaders' work: program
// calls named by the program ("Vol.Begin(0)", "F.Set:ShadowMap"), buffer activations, draws and
// render states ("CullMode").

#include "Support/RecordingDevice.h"
#include "Support/RecordingProgram.h"

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Rendering/RenderStates.h"
#include "Orrel/Shader/Shaders/ShadowPrograms.h"

#include <string>
#include <vector>

namespace ShadersTest {

// The label of a program by its source: the built-in ones by name, a user program "F" or "V"
// by the "fragment" or "vertex" marker in its text.
inline std::string ProgramLabel(const Vl::Core::Reflection::RefCount* object)
{
    namespace S = Vl::Orrel::Shader::Shaders;
    const auto* program = dynamic_cast<const Vl::TestSupport::RecordingProgram*>(object);
    if (program == nullptr) {
        return "?";
    }
    const std::string& source = program->GetSource();
    const std::pair<const char*, const char*> builtIns[] = {
        {S::kOccluderVertexProgram, "OccV"},     {S::kOccluderFragmentProgram, "OccF"},
        {S::kDirectionalExtrusionProgram, "Dir"}, {S::kPointExtrusionProgram, "Point"},
        {S::kDirectionalFiniteExtrusionProgram, "Dir"}, {S::kPointFiniteExtrusionProgram, "Point"},
        {S::kVolumeFragmentProgram, "Vol"}};
    for (const auto& [text, label] : builtIns) {
        if (source == text) {
            return label;
        }
    }
    if (source.find("fragment") != std::string::npos) {
        return "F";
    }
    return source.find("vertex") != std::string::npos ? "V" : "?";
}

inline std::vector<std::string> ShadowTrace(const RecordingDevice& device)
{
    using Vl::TestSupport::DeviceMethod;
    std::vector<std::string> trace;
    for (const auto& call : device.GetCalls()) {
        switch (call.method) {
        case DeviceMethod::ProgramBegin:
            trace.push_back(ProgramLabel(call.object) + ".Begin(" + std::to_string(call.Arg<int>(0)) + ")");
            break;
        case DeviceMethod::ProgramEnd:
            trace.push_back(ProgramLabel(call.object) + ".End");
            break;
        case DeviceMethod::ProgramSetParameterByName:
            trace.push_back(ProgramLabel(call.object) + ".Set:" + call.Arg<std::string>(0));
            break;
        case DeviceMethod::Draw:
            trace.push_back("Draw(" + std::to_string(call.Arg<int>(0)) + "," +
                            std::to_string(call.Arg<int>(1)) + ")");
            break;
        case DeviceMethod::Clear:
            trace.push_back("Clear");
            break;
        case DeviceMethod::VertexBufferActivate:
            trace.push_back("VB.Activate");
            break;
        case DeviceMethod::PrimitiveBufferActivate:
            trace.push_back("PB.Activate");
            break;
        case DeviceMethod::SetState:
            trace.push_back(Vl::Orrel::Rendering::GetStateName(
                call.Arg<Vl::Orrel::Rendering::IDevice::State>(0)));
            break;
        default:
            break;
        }
    }
    return trace;
}

} // namespace ShadersTest
