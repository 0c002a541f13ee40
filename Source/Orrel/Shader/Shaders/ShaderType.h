#pragma once
// The frame of a shader actor's nested type: registered with the actor type as parent, lists
// IShader, and offers the standard shader keys, each holding a Vl::Core::Engine::Identifier
// (any other held type fails with boost::bad_any_cast).
//
//     class DefaultShader::DefaultShaderType : public ShaderType<DefaultShader> {
//     public:
//         DefaultShaderType() { AddProgramProperties(); AddUniverseProperty(); }
//     };

#include "Orrel/Shader/IShader.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/ClassType.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Shaders {

template <class C>
class ShaderType : public Vl::Core::Reflection::ClassType<C, Vl::Core::Engine::Actor> {
protected:
    using Identifier = Vl::Core::Engine::Identifier;

    ShaderType() { this->template AddInterface<Vl::Orrel::Shader::IShader>(); }

    // "FragmentProgram", then "VertexProgram".
    void AddProgramProperties()
    {
        this->AddProperty(
            "FragmentProgram", [](const C& c) { return boost::any(c.GetFragmentProgramId()); },
            [](C& c, const boost::any& v) {
                c.SetFragmentProgramId(boost::any_cast<const Identifier&>(v));
            });
        this->AddProperty(
            "VertexProgram", [](const C& c) { return boost::any(c.GetVertexProgramId()); },
            [](C& c, const boost::any& v) {
                c.SetVertexProgramId(boost::any_cast<const Identifier&>(v));
            });
    }

    // "Universe".
    void AddUniverseProperty()
    {
        this->AddProperty(
            "Universe", [](const C& c) { return boost::any(c.GetUniverseId()); },
            [](C& c, const boost::any& v) {
                c.SetUniverseId(boost::any_cast<const Identifier&>(v));
            });
    }
};

} // namespace Vl::Orrel::Shader::Shaders
