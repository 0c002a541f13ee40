#include "Orrel/Animation/Track.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
#include "Core/Math/KeyText.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Animation {

namespace {

using Vl::Core::Data::Chunk;
using Vl::Core::Math::InterpolatorBezier;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Shader::VariableDesc;

const char* const TranslationKeyName = "TranslationKey";
const char* const RotationKeyName = "RotationKey";
constexpr char Separator = ';';
constexpr char SeparatorReplacement = '_';

using BezierRotationKey = InterpolatorBezier<float, Quaternion<float>>::Key;

// The text of one key. The Bezier rotation key goes through the core library's conversion
// (registered in KeyConversions.cpp); the others are written directly.
template <class K>
std::string KeyToText(K& key)
{
    if constexpr (std::is_same_v<K, BezierRotationKey>) {
        return boost::any_cast<std::string>(Vl::Core::Reflection::Convert(
            boost::any(key), Vl::Core::Reflection::GetTypeOf<std::string>()));
    } else {
        return Vl::Core::Math::WriteKeyText(key);
    }
}

// Appends one child per key of the list, each named name and holding the key's text.
template <class K, class List>
void SaveKeys(const List& keys, const char* name, Chunk& chunk)
{
    for (const auto& key : keys) {
        // The interpolator accepted only keys of its own class.
        chunk.Add(Chunk::Create(name, KeyToText(static_cast<K&>(*key))));
    }
}

// New keys of class K from the children called name, in chunk order.
template <class K>
std::vector<boost::shared_ptr<K>> ReadKeys(const Chunk& chunk, const char* name)
{
    std::vector<boost::shared_ptr<K>> keys;
    for (const auto& child : chunk.GetChildrenList()) {
        if (child->GetName() == name) {
            keys.push_back(Vl::Core::Math::ReadKeyText<K>(child->GetValue()));
        }
    }
    return keys;
}

// The track name as the saved set holds it: a ";" cannot be told apart from the separators of
// the bone text form that refers to the track, so it is written as "_", with a warning.
std::string WritableName(const std::string& name)
{
    if (name.find(Separator) == std::string::npos) {
        return name;
    }
    std::string result = name;
    for (char& c : result) {
        if (c == Separator) {
            c = SeparatorReplacement;
        }
    }
    VL_LOG(1, "Warning: track name \"" + name +
                  "\" contains ';', which the bone text form cannot hold; written as \"" + result +
                  "\"");
    return result;
}

} // namespace

template <class TI, class RI>
class Track<TI, RI>::TrackType : public Vl::Core::Reflection::ClassType<Track<TI, RI>> {
public:
    TrackType()
    {
        this->template AddInterface<Vl::Orrel::Shader::IVariable>();
        this->template AddInterface<ITrack>();
    }
};

template <class TI, class RI>
typename Track<TI, RI>::TrackType Track<TI, RI>::sTrackType;

template <class TI, class RI>
Track<TI, RI>::Track() : mTranslation(new TI()), mRotation(new RI())
{
}

template <class TI, class RI>
const Vl::Core::Reflection::IType& Track<TI, RI>::GetType() const
{
    return sTrackType;
}

template <class TI, class RI>
boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> Track<TI, RI>::Clone() const
{
    return boost::intrusive_ptr<Vl::Orrel::Shader::IVariable>(new Track(*this));
}

template <class TI, class RI>
void Track<TI, RI>::Serialize(const boost::shared_ptr<Chunk>& chunk, bool save)
{
    if (save) {
        if (mDesc.Name.find(Separator) != std::string::npos) {
            chunk->SetAttribute("Name", WritableName(mDesc.Name));
        }
        SaveKeys<TranslationKeyClass>(mTranslation->GetKeys(), TranslationKeyName, *chunk);
        SaveKeys<RotationKeyClass>(mRotation->GetKeys(), RotationKeyName, *chunk);
        return;
    }

    // Everything is read before the track changes, so a failed load leaves it as it was.
    VariableDesc desc;
    desc.Serialize(chunk, false);
    const auto translations = ReadKeys<TranslationKeyClass>(*chunk, TranslationKeyName);
    const auto rotations = ReadKeys<RotationKeyClass>(*chunk, RotationKeyName);
    SetDescription(desc);
    for (const auto& key : translations) {
        mTranslation->AddKey(key);
    }
    for (const auto& key : rotations) {
        mRotation->AddKey(key);
    }
}

template <class TI, class RI>
boost::any Track<TI, RI>::GetValue(unsigned int) const
{
    return boost::any(Track(*this));
}

template <class TI, class RI>
bool Track<TI, RI>::HasRotationKeys() const
{
    return !mRotation->GetKeys().empty();
}

template <class TI, class RI>
Quaternion<float> Track<TI, RI>::GetRotation(float time)
{
    return mRotation->Interpolate(time);
}

template <class TI, class RI>
bool Track<TI, RI>::HasTranslationKeys() const
{
    return !mTranslation->GetKeys().empty();
}

template <class TI, class RI>
Vector3<float> Track<TI, RI>::GetTranslation(float time)
{
    return mTranslation->Interpolate(time);
}

template <class TI, class RI>
Matrix4x4<float> Track<TI, RI>::GetTransform(float time)
{
    // Rotation first, then translation: R * T in the row-vector convention, which is R with
    // its fourth row replaced by the translation.
    Matrix4x4<float> transform;
    transform.FromQuaternion(GetRotation(time));
    const Vector3<float> translation = GetTranslation(time);
    transform.m[12] = translation.x;
    transform.m[13] = translation.y;
    transform.m[14] = translation.z;
    return transform;
}

template <class TI, class RI>
void Track<TI, RI>::AddRotationKey(const boost::shared_ptr<RotationKey>& key)
{
    mRotation->AddKey(key);
}

template <class TI, class RI>
void Track<TI, RI>::AddTranslationKey(const boost::shared_ptr<TranslationKey>& key)
{
    mTranslation->AddKey(key);
}

#define VL_TRACK(TranslationKind, RotationKind)                                               \
    template class Track<Vl::Core::Math::TranslationKind<float, Vl::Core::Math::Vector3<float>>, \
                         Vl::Core::Math::RotationKind<float, Vl::Core::Math::Quaternion<float>>>;
#include "Orrel/Animation/TrackClasses.inc"
#undef VL_TRACK

} // namespace Vl::Orrel::Animation
