#pragma once
// The process-wide table that re-creates variables and tracks by their class's reflection name
// when a saved variable set is loaded.

#include "Core/Reflection/Factory.h"
#include "Orrel/Shader/IVariable.h"

namespace Vl::Orrel::Shader {

using VariableFactory = Vl::Core::Reflection::Factory<IVariable>;

// The one factory. Its first call registers, each under GetTypeName<Class>(), in this order:
//  1 Variable<Vector3<float>>   2 Variable<Vector4<float>>   3 Variable<Vector2<float>>
//  4 Variable<unsigned int>     5 Variable<std::string>
//  6..14 the nine animation tracks (RegisterTrackCreators)
// 15 Variable<Animation::Bone>
// Create(name) answers a new, empty variable (no reference taken: wrap it in an intrusive_ptr)
// or null for a name that no creator bears.
VariableFactory& GetVariableFactory();

// Registers the nine animation track classes, entries 6 to 14 of the factory, in the order
// (translation, rotation) = (Linear, Linear), (Linear, TCB), (Linear, Bezier), (TCB, Linear),
// (TCB, TCB), (TCB, Bezier), (Bezier, Linear), (Bezier, TCB), (Bezier, Bezier). Called once,
// by GetVariableFactory, between the string variable and the bone variable. Defined with the
// animation tracks.
void RegisterTrackCreators(VariableFactory& factory);

} // namespace Vl::Orrel::Shader
