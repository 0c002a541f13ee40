/*
 * A function-local static, built on first call and shared process-wide.
 */
#include "PhysicsKarma/ModelMap.h"

namespace Vl::PhysicsKarma {

std::map<_McdModel*, Vl::Core::Engine::Identifier>& GetModelMap()
{
    static std::map<_McdModel*, Vl::Core::Engine::Identifier> map;
    return map;
}

} // namespace Vl::PhysicsKarma
