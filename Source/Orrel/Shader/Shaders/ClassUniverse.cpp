#include "Orrel/Shader/Shaders/ClassUniverse.h"

#include "Orrel/Dag/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Shader::Shaders {

ClassUniverse::ClassUniverse() = default;
ClassUniverse::~ClassUniverse() = default;

void ClassUniverse::Bind(const Vl::Core::Engine::Identifier& universe)
{
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(universe);
    if (!actor) {
        return;
    }
    mUniverse = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(actor);
}

bool ClassUniverse::IsFirstPass() const
{
    return !mUniverse || mUniverse->GetCurrentPass() == 0;
}

void ClassUniverse::Set(const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe)
{
    mUniverse = universe;
}

} // namespace Vl::Orrel::Shader::Shaders
