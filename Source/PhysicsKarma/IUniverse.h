#pragma once
// What physics actors reach of a physics universe: the kit objects and the registry that maps
// collision models back to their drawables.

#include "PhysicsKarma/Export.h"

#include "Karma/Mst.h"

#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {
class IDrawable;
}

namespace Vl::PhysicsKarma {

class Body;

class VL_PHYSICS_API IUniverse : public Vl::Core::Reflection::IUnknown {
public:
    // The kit universe that owns the four objects below.
    virtual MstUniverseID GetKitUniverse() = 0;
    virtual MdtWorldID GetWorld() = 0;
    virtual McdSpaceID GetSpace() = 0;
    virtual McdFrameworkID GetCollisionFramework() = 0;
    virtual MstBridgeID GetBridge() = 0;
    // Records (or replaces) the drawable a collision model belongs to.
    virtual void RegisterModel(_McdModel* model,
                               boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable) = 0;
    // The drawable recorded for the model, or a null pointer; never adds an entry.
    virtual boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& GetDrawable(_McdModel* model) = 0;
    // Bodies with a "Constraint": held to it after each part of a step run as several parts, as
    // their own frame update holds them after the last. A body adds itself once set up and
    // removes itself when it goes.
    virtual void AddConstrained(Body* body) = 0;
    virtual void RemoveConstrained(Body* body) = 0;
};

} // namespace Vl::PhysicsKarma
