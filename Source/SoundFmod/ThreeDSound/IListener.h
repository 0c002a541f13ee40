#pragma once
// The global 3D factors of the sound system, offered by the listener actor.

#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/any.hpp>

namespace Vl::SoundFmod::ThreeDSound {

// Not an IUnknown and not reference counted: ask a listener actor for it with
// QueryListenerOf. The factors hold for every sound.
class IListener {
public:
    virtual void SetDopplerFactor(float factor) = 0;
    // Engine units per metre.
    virtual void SetDistanceFactor(float factor) = 0;
    virtual void SetRolloffFactor(float factor) = 0;

protected:
    ~IListener() = default;
};

// The object's IListener when its type lists the interface, else null. The object keeps
// ownership; the pointer is valid while the object lives.
inline IListener* QueryListenerOf(Vl::Core::Reflection::IObject* object)
{
    if (object == nullptr ||
        !object->GetType().SupportsInterface(Vl::Core::Reflection::GetTypeName<IListener>())) {
        return nullptr;
    }
    return dynamic_cast<IListener*>(object);
}

} // namespace Vl::SoundFmod::ThreeDSound
