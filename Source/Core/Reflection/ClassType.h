#pragma once
// The frame of a reflected class's nested type class.
//
// A reflected class C has a nested type class C::CType with one static instance C::sCType.
// ClassType<C, Parent> writes everything such a type class does: it registers C under its
// converted name (with Parent's as the parent type; leave Parent out for no registered base),
// creates instances with C's default constructor, and reads and writes properties by key:
// "Null" is ignored (reads int 0), the keys listed with AddProperty go to their members, and
// every other key goes to the parent type. A value of the wrong type throws
// boost::bad_any_cast and leaves the member unchanged.
//
// Example. In Mesh.h:
//
//     class Mesh : public Leaf, public IDrawable {
//     public:
//         VL_TYPE_DECLARATION(Mesh)          // declares Mesh::MeshType and Mesh::sMeshType
//         const Vl::Core::Reflection::IType& GetType() const override;
//     private:
//         std::string mUri;
//         Vl::Core::Engine::Identifier mDefaultShader;
//         Mode mMode;
//     };
//
// In Mesh.cpp:
//
//     class Mesh::MeshType : public Vl::Core::Reflection::ClassType<Mesh, Leaf> {
//     public:
//         MeshType()
//         {
//             AddProperty("Uri", &Mesh::mUri);                   // value of the member's type
//             AddProperty("DefaultShader", &Mesh::mDefaultShader);
//             AddProperty("Mode",                                // a property converted further
//                 [](const Mesh& m) { return boost::any(ModeName(m.mMode)); },
//                 [](Mesh& m, const boost::any& v) {
//                     m.mMode = ModeFromName(boost::any_cast<std::string>(v)); });
//             AddInterface<IDrawable>();
//         }
//     };
//     Mesh::MeshType Mesh::sMeshType;
//     const Vl::Core::Reflection::IType& Mesh::GetType() const { return sMeshType; }
//
// Other files reach the type with GetTypeOf<Mesh>() or mesh->GetType(); the type class may
// equally be defined in the header when they need Mesh::sMeshType itself. A class without a default constructor,
// or an abstract one, creates a null object (CreateObject then throws).

#include "Core/Debug/Exception.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/Type.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/any.hpp>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

// Declares the nested type class C::CType and its static instance C::sCType (public).
#define VL_TYPE_DECLARATION(Class)                                                         \
public:                                                                                    \
    class Class##Type;                                                                     \
    static Class##Type s##Class##Type;

namespace Vl::Core::Reflection {

template <class C, class Parent = void>
class ClassType : public Type {
public:
    using Getter = std::function<boost::any(const C&)>;
    using Setter = std::function<void(C&, const boost::any&)>;

    ClassType() : Type(RawName<C>(), ParentRawName()) {}

    boost::any CreateInstance() const override
    {
        if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
            return boost::any(static_cast<IObject*>(nullptr));
        } else {
            return boost::any(static_cast<IObject*>(new C()));
        }
    }

    boost::any GetProperty(const boost::any& object, const std::string& key) const override
    {
        IObject* base = boost::any_cast<IObject*>(object);
        if (key == "Null") {
            return boost::any(0);
        }
        if (const Property* property = Find(key)) {
            return property->get(Cast(base, key));
        }
        return GetParent().GetProperty(object, key);
    }

    void SetProperty(const boost::any& object, const std::string& key,
                     const boost::any& value) const override
    {
        IObject* base = boost::any_cast<IObject*>(object);
        if (key == "Null") {
            return;
        }
        if (const Property* property = Find(key)) {
            property->set(Cast(base, key), value);
            return;
        }
        GetParent().SetProperty(object, key, value);
    }

protected:
    // A property held in a member of type M (of C or of one of its bases): read as a copy,
    // written by any_cast to M.
    template <class M, class B>
    void AddProperty(const std::string& key, M B::*member)
    {
        static_assert(std::is_base_of_v<B, C>, "the member must belong to the class or a base");
        AddProperty(
            key, [member](const C& object) { return boost::any(object.*member); },
            [member](C& object, const boost::any& value) {
                object.*member = boost::any_cast<const M&>(value);
            });
    }

    // A property with its own reading and writing (an enumeration from its text, a list).
    void AddProperty(const std::string& key, Getter get, Setter set)
    {
        mPropertyNames.push_back(key);
        mProperties.push_back(Property{key, std::move(get), std::move(set)});
    }

    // Lists an interface that C offers, by its reflection name.
    template <class I>
    void AddInterface()
    {
        mInterfaceNames.push_back(GetTypeName<I>());
    }

private:
    struct Property {
        std::string key;
        Getter get;
        Setter set;
    };

    template <class T>
    static std::string RawName()
    {
        return typeid(T).name();
    }

    static std::string ParentRawName()
    {
        if constexpr (std::is_void_v<Parent>) {
            return std::string();
        } else {
            return RawName<Parent>();
        }
    }

    const Property* Find(const std::string& key) const
    {
        for (const Property& property : mProperties) {
            if (property.key == key) {
                return &property;
            }
        }
        return nullptr;
    }

    // The object as a C; an object of another class would be read as the wrong layout.
    C& Cast(IObject* base, const std::string& key) const
    {
        C* object = dynamic_cast<C*>(base);
        if (object == nullptr) {
            VL_THROW("Property \"" + key + "\" of type " + GetName() +
                     " asked of an object that is not of that type");
        }
        return *object;
    }

    std::vector<Property> mProperties;
};

} // namespace Vl::Core::Reflection
