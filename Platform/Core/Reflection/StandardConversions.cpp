// The value types VlCore registers at load, and their text forms: the conversions between
// std::string and int, unsigned int, bool, float, Identifier and the float maths values.
// Vectors, quaternions and matrices are written as their components separated by ";".

#include "Core/Engine/Identifier.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TextValues.h"
#include "Core/Reflection/TypeOf.h"
#include "Core/Reflection/ValueType.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vl::Core::Reflection {

namespace {

using Core::Engine::Identifier;
using Math::Matrix4x4;
using Math::Quaternion;
using Math::Vector2;
using Math::Vector3;
using Math::Vector4;

// The types, in registration order. Built before the conversions below (same file, so the
// order of construction is the order of definition).
ValueType<int> sIntType;
// These are static objects in an anonymous namespace, constructed at library load in this order
// and destroyed at unload in reverse order.
ValueType<unsigned int> sUnsignedType;
ValueType<bool> sBoolType;
ValueType<float> sFloatType;
ValueType<std::string> sStringType;
ValueType<Identifier> sIdentifierType;
ValueType<Vector2<float>> sVector2Type;
ValueType<Vector3<float>> sVector3Type;
ValueType<Vector4<float>> sVector4Type;
ValueType<Quaternion<float>> sQuaternionType;
ValueType<Matrix4x4<float>> sMatrixType;

// Component access of the float maths values, for writing and reading them as ";" lists.
template <class T>
struct Components;

// Count is the number of fields the text must hold. Make indexes c[0] through c[Count-1] and
// relies on ParseFloats answering exactly Count values.
template <>
struct Components<Vector2<float>> {
    static constexpr int Count = 2;
    static std::vector<float> Get(const Vector2<float>& v) { return {v.x, v.y}; }
    static Vector2<float> Make(const std::vector<float>& c) { return {c[0], c[1]}; }
};

template <>
struct Components<Vector3<float>> {
    static constexpr int Count = 3;
    static std::vector<float> Get(const Vector3<float>& v) { return {v.x, v.y, v.z}; }
    static Vector3<float> Make(const std::vector<float>& c) { return {c[0], c[1], c[2]}; }
};

template <>
struct Components<Vector4<float>> {
    static constexpr int Count = 4;
    static std::vector<float> Get(const Vector4<float>& v) { return {v.x, v.y, v.z, v.w}; }
    static Vector4<float> Make(const std::vector<float>& c) { return {c[0], c[1], c[2], c[3]}; }
};

// A quaternion's text is x;y;z;w, the same order as Vector4.
template <>
struct Components<Quaternion<float>> {
    static constexpr int Count = 4;
    static std::vector<float> Get(const Quaternion<float>& q) { return {q.x, q.y, q.z, q.w}; }
    static Quaternion<float> Make(const std::vector<float>& c)
    {
        return {c[0], c[1], c[2], c[3]};
    }
};

template <>
struct Components<Matrix4x4<float>> {
    static constexpr int Count = 16;
    static std::vector<float> Get(const Matrix4x4<float>& m)
    {
        // Copies the 16 stored floats in storage order. Make writes them back in the same order,
        // so text round-trips whatever the matrix layout is.
        return std::vector<float>(m.m, m.m + 16);
    }
    static Matrix4x4<float> Make(const std::vector<float>& c)
    {
        Matrix4x4<float> m;
        for (int i = 0; i < 16; ++i) {
            m.m[i] = c[i];
        }
        return m;
    }
};

// An empty value for an unparsable text, so that the caller's any_cast fails.
template <class T>
boost::any Wrap(const std::optional<T>& value)
{
    // An empty optional becomes an empty boost::any, which Convert passes on as a failed
    // conversion.
    return value ? boost::any(*value) : boost::any();
}

const std::string& Text(const boost::any& value)
{
    // any_cast to a reference throws boost::bad_any_cast when the value does not hold a
    // std::string.
    return boost::any_cast<const std::string&>(value);
}

template <class T>
Conversion ComponentsToText()
{
    return [](const boost::any& value) {
        const std::vector<float> c = Components<T>::Get(boost::any_cast<const T&>(value));
        // Example: Vector3 (1, 2.5, -3) is written as "1;2.5;-3", since FormatFloat drops trailing
        // zeros.
        return boost::any(TextValues::FormatFloats(c.data(), Components<T>::Count));
    };
}

template <class T>
Conversion TextToComponents()
{
    return [](const boost::any& value) {
        const auto c = TextValues::ParseFloats(Text(value), Components<T>::Count);
        // A text with too few or too many fields, or one field that is not a float, gives an empty
        // value.
        return c ? boost::any(Components<T>::Make(*c)) : boost::any();
    };
}

// Registered at load, removed at unload, in both directions for each value type.
struct StandardConversions {
    std::vector<std::unique_ptr<ConversionRegistration>> registrations;

    // Each conversion is owned by a unique_ptr, so destroying the vector unregisters both
    // directions of every type.
    template <class T>
    void Add(const Conversion& toText, const Conversion& fromText)
    {
        registrations.push_back(std::make_unique<ConversionRegistration>(
            toText, GetTypeOf<T>(), GetTypeOf<std::string>()));
        registrations.push_back(std::make_unique<ConversionRegistration>(
            fromText, GetTypeOf<std::string>(), GetTypeOf<T>()));
    }

    StandardConversions()
    {
        // Example: the int text " +42 " parses to 42, while "42x" or "3000000000" gives an empty
        // value.
        Add<int>(
            [](const boost::any& v) { return boost::any(TextValues::FormatInt(boost::any_cast<int>(v))); },
            [](const boost::any& v) { return Wrap(TextValues::ParseInt(Text(v))); });
        Add<unsigned int>(
            [](const boost::any& v) {
                return boost::any(TextValues::FormatUnsigned(boost::any_cast<unsigned int>(v)));
            },
            [](const boost::any& v) { return Wrap(TextValues::ParseUnsigned(Text(v))); });
        Add<bool>(
            [](const boost::any& v) { return boost::any(TextValues::FormatBool(boost::any_cast<bool>(v))); },
            [](const boost::any& v) { return Wrap(TextValues::ParseBool(Text(v))); });
        Add<float>(
            [](const boost::any& v) { return boost::any(TextValues::FormatFloat(boost::any_cast<float>(v))); },
            [](const boost::any& v) { return Wrap(TextValues::ParseFloat(Text(v))); });
        // The text-to-Identifier conversion does no parse check. It answers whatever Identifier
        // constructs from the text, never an empty value for a bad parse.
        Add<Identifier>(
            [](const boost::any& v) {
                return boost::any(boost::any_cast<const Identifier&>(v).GetText());
            },
            [](const boost::any& v) { return boost::any(Identifier(Text(v))); });
        Add<Vector2<float>>(ComponentsToText<Vector2<float>>(), TextToComponents<Vector2<float>>());
        Add<Vector3<float>>(ComponentsToText<Vector3<float>>(), TextToComponents<Vector3<float>>());
        Add<Vector4<float>>(ComponentsToText<Vector4<float>>(), TextToComponents<Vector4<float>>());
        Add<Quaternion<float>>(ComponentsToText<Quaternion<float>>(),
                               TextToComponents<Quaternion<float>>());
        Add<Matrix4x4<float>>(ComponentsToText<Matrix4x4<float>>(),
                              TextToComponents<Matrix4x4<float>>());
    }
};

// Defined after the value types, so at unload it is destroyed before them and its conversions
// leave the table before the types leave the registry.
StandardConversions sStandardConversions;

} // namespace

} // namespace Vl::Core::Reflection
