#pragma once
// Which body actor made each collision model (read by the collision messages).

#include "PhysicsKarma/Export.h"

#include "Karma/Mcd.h"

#include "Core/Engine/Identifier.h"

#include <map>

namespace Vl::PhysicsKarma {

// The one process-wide map from collision model to the identifier of the body actor that made it.
VL_PHYSICS_API std::map<_McdModel*, Vl::Core::Engine::Identifier>& GetModelMap();

} // namespace Vl::PhysicsKarma
