/*
 * Builds, on first use, the single creator table for variable and track classes that the set
 * loader consults by class name.
 */
#include "Orrel/Shader/VariableFactory.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Shader/Variable.h"

#include <string>

namespace Vl::Orrel::Shader {

namespace {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;

// Each Register adds a creator keyed by the class's reflection name; the track creators come
// between the string and bone variables.
VariableFactory* MakeFactory()
{
    auto* factory = new VariableFactory();
    factory->Register<Variable<Vector3<float>>>();
    factory->Register<Variable<Vector4<float>>>();
    factory->Register<Variable<Vector2<float>>>();
    factory->Register<Variable<unsigned int>>();
    factory->Register<Variable<std::string>>();
    RegisterTrackCreators(*factory);
    factory->Register<Variable<Vl::Orrel::Animation::Bone>>();
    return factory;
}

} // namespace

VariableFactory& GetVariableFactory()
{
    // Never destroyed: sets may be loaded from other libraries' static destructors.
    static VariableFactory* factory = MakeFactory();
    return *factory;
}

} // namespace Vl::Orrel::Shader
