#pragma once
// A key-framed track over one translation and one rotation interpolator kind.

#include "Orrel/Animation/ITrack.h"

#include "Core/Math/InterpolatorBezier.h"
#include "Core/Math/InterpolatorLinear.h"
#include "Core/Math/InterpolatorTCB.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Animation {

// TI: a translation interpolator class over Vector3<float>, RI: a rotation interpolator class
// over Quaternion<float>, each of the kind Linear, TCB or Bezier. Instantiated (in Track.cpp)
// for the nine combinations listed in TrackClasses.inc; each is a reflected class registered
// under its reflection name and offering IVariable and ITrack.
//
// Copies (the copy constructor, GetValue, Clone) share both key lists and the cached search
// positions with their source: a key added through one is seen by all.
//
// Saved form (Serialize): one child "TranslationKey" per translation key, then one child
// "RotationKey" per rotation key, each holding the key's text (Core/Math/KeyText.h); the
// Bezier rotation key's text comes from the core library's conversion of the key to
// std::string, registered with the tracks. The description is the chunk's attributes, written
// by the variable set. A name holding ";" is written with "_" in its place (bones refer to
// tracks by name in a ";"-separated text, which writes them so) and a warning is logged.
template <class TI, class RI>
class Track : public Vl::Core::Reflection::Object, public ITrack {
    VL_TYPE_DECLARATION(Track)

public:
    using TranslationInterpolator = TI;
    using RotationInterpolator = RI;
    // The key classes the two interpolators take.
    using TranslationKeyClass = typename TI::Key;
    using RotationKeyClass = typename RI::Key;

    // Two new, empty interpolators and a default description.
    Track();
    // Copies the description and shares both interpolators (keys and search positions).
    Track(const Track& other) = default;
    Track& operator=(const Track&) = delete;
    ~Track() override = default;

    const Vl::Core::Reflection::IType& GetType() const override;

    // A copy sharing the key lists (whatever the Shareable flag says: keys are never changed in
    // place, only appended).
    boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> Clone() const override;
    const Vl::Orrel::Shader::VariableDesc& GetDescription() const override { return mDesc; }
    // A track has no element array: Read and Write copy nothing.
    void Read(void*, int) const override {}
    void Write(const void*, int) override {}
    // The address of the track object (a Track<TI, RI>*).
    void* GetData() override { return this; }
    // Tracks do not advance by themselves: callers pass the time to the evaluation operations.
    void Update(float) override {}
    // save true: appends the key children (see the class comment).
    // save false: reads the description from the chunk's attributes, then appends the keys of the
    // "TranslationKey" and "RotationKey" children, each name in chunk order, to the keys the track
    // already has; other children are ignored. Missing key fields read as 0. A description
    // attribute that does not convert throws boost::bad_any_cast and leaves the track as it was.
    void Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save) override;
    // A boost::any holding a Track<TI, RI> copy that shares the keys; the index is ignored.
    boost::any GetValue(unsigned int index) const override;
    // Nothing: a track's keys are set with AddTranslationKey and AddRotationKey.
    void SetValue(unsigned int, const boost::any&) override {}
    // Copies all seven fields; the keys stay.
    void SetDescription(const Vl::Orrel::Shader::VariableDesc& desc) override { mDesc = desc; }

    bool HasRotationKeys() const override;
    Vl::Core::Math::Quaternion<float> GetRotation(float time) override;
    bool HasTranslationKeys() const override;
    Vl::Core::Math::Vector3<float> GetTranslation(float time) override;
    Vl::Core::Math::Matrix4x4<float> GetTransform(float time) override;
    void AddRotationKey(const boost::shared_ptr<RotationKey>& key) override;
    void AddTranslationKey(const boost::shared_ptr<TranslationKey>& key) override;

    // The interpolators themselves, for code that reads the key lists.
    const TI& GetTranslationInterpolator() const { return static_cast<const TI&>(*mTranslation); }
    const RI& GetRotationInterpolator() const { return static_cast<const RI&>(*mRotation); }

private:
    boost::shared_ptr<Vl::Core::Math::Interpolator<float, Vl::Core::Math::Vector3<float>>> mTranslation;
    boost::shared_ptr<Vl::Core::Math::Interpolator<float, Vl::Core::Math::Quaternion<float>>> mRotation;
    Vl::Orrel::Shader::VariableDesc mDesc;
};

// The track class of a translation kind and a rotation kind, e.g.
// TrackOf<InterpolatorLinear, InterpolatorTCB>.
template <template <class, class> class TranslationKind, template <class, class> class RotationKind>
using TrackOf = Track<TranslationKind<float, Vl::Core::Math::Vector3<float>>,
                      RotationKind<float, Vl::Core::Math::Quaternion<float>>>;

#define VL_TRACK(TranslationKind, RotationKind)                                               \
    extern template class Track<Vl::Core::Math::TranslationKind<float, Vl::Core::Math::Vector3<float>>, \
                                Vl::Core::Math::RotationKind<float, Vl::Core::Math::Quaternion<float>>>;
#include "Orrel/Animation/TrackClasses.inc"
#undef VL_TRACK

} // namespace Vl::Orrel::Animation
