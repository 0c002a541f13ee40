#pragma once
// A physics material: one kit material id in a physics universe.

#include "PhysicsKarma/Export.h"

#include "Karma/Mst.h"

#include "Core/Reflection/IUnknown.h"

namespace Vl::PhysicsKarma {

class VL_PHYSICS_API IMaterial : public Vl::Core::Reflection::IUnknown {
public:
    // The kit material id (0, the kit's default material, until configured with a universe).
    virtual int GetMaterialId() = 0;
    // The bridge of the material's universe; null for a material without universe.
    virtual MstBridgeID GetBridge() = 0;
};

} // namespace Vl::PhysicsKarma
