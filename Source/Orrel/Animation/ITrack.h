#pragma once
// A key-framed motion that is also a shader variable: a list of translation keys and a list of
// rotation keys, evaluated at any time in seconds.

#include "Orrel/Shader/IVariable.h"

#include "Core/Math/Interpolator.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Animation {

// Held by boost::intrusive_ptr to ITrack or to IVariable. Implemented by Track<TI, RI>. Code that
// holds an IVariable tells a track by dynamic_cast<ITrack*> (or QueryInterfaceOf<ITrack> on the
// track's IObject): a failed cast means the variable is no track.
//
// Evaluation moves the interpolators' cached search position (shared with every copy of the
// track), so a track and its copies are used from one thread at a time. Evaluation allocates
// nothing and costs constant time for a steadily advancing time.
class ITrack : public Vl::Orrel::Shader::IVariable {
public:
    using TranslationKey = Vl::Core::Math::Interpolator<float, Vl::Core::Math::Vector3<float>>::Key;
    using RotationKey = Vl::Core::Math::Interpolator<float, Vl::Core::Math::Quaternion<float>>::Key;

    // Slot 10: the rotation key list is not empty.
    virtual bool HasRotationKeys() const = 0;
    // Slot 11: the rotation at time (seconds); the identity without keys, clamped to the keys'
    // time range.
    virtual Vl::Core::Math::Quaternion<float> GetRotation(float time) = 0;
    // Slot 12: the translation key list is not empty.
    virtual bool HasTranslationKeys() const = 0;
    // Slot 13: the translation at time (seconds); (0, 0, 0) without keys, clamped to the keys'
    // time range.
    virtual Vl::Core::Math::Vector3<float> GetTranslation(float time) = 0;
    // Slot 14: the rotation at time followed by the translation at time (row vectors): the upper
    // 3x3 block is the rotation, the fourth row (x, y, z, 1), the fourth column (0, 0, 0, 1).
    virtual Vl::Core::Math::Matrix4x4<float> GetTransform(float time) = 0;
    // Slot 15: appends the shared key (not copied) to the rotation keys. Keys arrive in ascending
    // order of time and are of the key class of the track's rotation kind; a null key or one of
    // another class throws Vl::Core::Debug::Exception and adds nothing.
    virtual void AddRotationKey(const boost::shared_ptr<RotationKey>& key) = 0;
    // Slot 16: the same for the translation keys.
    virtual void AddTranslationKey(const boost::shared_ptr<TranslationKey>& key) = 0;
};

} // namespace Vl::Orrel::Animation
