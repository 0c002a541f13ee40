#pragma once
// Compiling hardware programs and handing them their parameter values.

#include "Orrel/Shader/ProgramParams.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
class IProgram;
}

namespace Vl::Orrel::Shader {

class VariableSet;

// Compiles a program text for a back end ("CGVERTEX", "CGFRAGMENT") on the device (not null).
// On failure logs, at code 1, the back end, every compiler message and the source, and answers
// null; callers decide what to do next.
boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
CompileProgram(const std::string& source, const std::string& backend,
               boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

// The variables the program needs from a variable set: a vertex program's inputs, in element
// order; nothing for a fragment program. Uniforms are supplied per object by name and are
// never required.
std::vector<VariableDesc>
GetProgramParameters(const boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program);

// Sets the record's textures (with their filters), then floats, then vectors, each in name
// order. A value is passed only to a parameter that exists and takes one value of its kind: a
// parameter of another type, or an array (which would read past the single stored value), is
// skipped with one warning per parameter shape. Throws for a null program, before setting
// anything.
void SetProgramParameters(boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program,
                          ProgramParams& params);

// Passes every External variable of the set whose name is one of the program's parameters, in
// the set's order, as a pointer to its first element: float, Vector4<float> and
// Matrix4x4<float> elements only. A variable is skipped, with one warning per parameter shape,
// when the parameter's type does not match its elements or the parameter reads more elements
// than the variable holds. Throws for a null program, before setting anything.
void SetProgramParameters(boost::shared_ptr<VariableSet>& set,
                          boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& program);

// Sets a value that the engine computes and hands out under a fixed name ("DeltaTime", "Time",
// "BoneMatrix", "ShadowMap"): `values` holds a float*, Vector4<float>* or Matrix4x4<float>*
// pointing at `available` elements, or an intrusive_ptr<ITexture> (available 1). A name the
// program does not declare changes nothing. A declaration of another type, or one that reads
// more elements than are there, is skipped with one warning naming `owner` (the program's
// actor or shader) and the parameter, so a program written for other values never ends the run
// nor reads past them. Answers true when the value was set.
bool SetEngineValue(Vl::Orrel::Rendering::IProgram& program, const std::string& owner,
                    const std::string& name, boost::any values, int available);

// Forgets which parameter warnings were given: each is given once more (for a host that starts
// a new scene, and for tests).
void ForgetProgramWarnings();

} // namespace Vl::Orrel::Shader
