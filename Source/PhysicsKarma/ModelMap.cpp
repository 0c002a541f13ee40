#include "PhysicsKarma/ModelMap.h"

namespace Vl::PhysicsKarma {

std::map<_McdModel*, Vl::Core::Engine::Identifier>& GetModelMap()
{
    // Never destroyed: bodies may go at the end of the process, after the library's statics
    // (the library stays loaded once loaded).
    static auto* map = new std::map<_McdModel*, Vl::Core::Engine::Identifier>();
    return *map;
}

} // namespace Vl::PhysicsKarma
