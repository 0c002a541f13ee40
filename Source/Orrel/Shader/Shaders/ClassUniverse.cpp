/*
 * Each ClassUniverse adds itself to a process-wide list when it is constructed and leaves that
 * list when it is destroyed, which lets ForgetAll empty every class's universe at once; Bind
 * resolves an actor by its identifier, and IsFirstPass gates submission on the bound universe's
 * pass.
 */
#include "Orrel/Shader/Shaders/ClassUniverse.h"

#include "Orrel/Dag/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <algorithm>
#include <vector>

namespace Vl::Orrel::Shader::Shaders {

namespace {

// Every class universe alive. Made by the first class universe, so it goes after the last.
std::vector<ClassUniverse*>& Living()
{
    static std::vector<ClassUniverse*> living;
    return living;
}

} // namespace

ClassUniverse::ClassUniverse()
{
    Living().push_back(this);
}

ClassUniverse::~ClassUniverse()
{
    std::vector<ClassUniverse*>& living = Living();
    // Erase-remove drops this object from the list, so ForgetAll never touches a destroyed class
    // universe.
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

void ClassUniverse::ForgetAll()
{
    for (ClassUniverse* universe : Living()) {
        universe->mUniverse = nullptr;
    }
}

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
    // With no universe the pass cannot be read, so the gate stays open.
    return !mUniverse || mUniverse->GetCurrentPass() == 0;
}

void ClassUniverse::Set(const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe)
{
    mUniverse = universe;
}

} // namespace Vl::Orrel::Shader::Shaders
