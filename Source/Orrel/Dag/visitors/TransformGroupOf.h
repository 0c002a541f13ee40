#pragma once
// Recognises the transform groups of a walk.

#include "Orrel/Dag/visitors/ObjectKind.h"

namespace Vl::Orrel::Dag::Visitors {

// The object as a drawable when it is a transform group, else null. A transform group is the
// one kind of object that is both a group and a drawable (its drawable pose is its local
// transform); testing the two interfaces keeps the walk independent of the group classes.
inline IDrawable* TransformGroupOf(ISceneGraphObject* object)
{
    const ObjectKind kind = KindOf(object);
    return kind.group ? kind.drawable : nullptr;
}

} // namespace Vl::Orrel::Dag::Visitors
