#pragma once
// What the walks ask of every scene object they reach: is it a group, and is it a drawable.

#include "Orrel/Dag/Export.h"

namespace Vl::Orrel::Dag {
class IDrawable;
class ISceneGraphObject;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Dag::Visitors {

struct ObjectKind {
    // The object's drawable interface, or null.
    IDrawable* drawable = nullptr;
    // True when the object is a group (IGroup).
    bool group = false;
};

// The kind of the object (null gives the empty kind). The answers of the cross-casts are learnt
// once per class and per thread: a cross-cast through virtual bases walks the class hierarchy and
// compares type names, and a walk asks it several times for every object of every pass.
VL_DAG_API ObjectKind KindOf(ISceneGraphObject* object);

} // namespace Vl::Orrel::Dag::Visitors
