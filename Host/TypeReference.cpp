/*
 * Answers the type questions from the reflection registry. Listing keeps the registered types
 * whose parent chain reaches the Actor type and tags each with the file of the library holding its
 * type object. Describing walks the parent chain and tries to make one instance. It reads each
 * property's default from that instance and shows each property under the nearest type that lists
 * it. The Format functions turn the results into aligned text columns.
 */
#include "Host/TypeReference.h"

#include "Core/Debug/Exception.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <dlfcn.h>
#include <set>
#include <typeinfo>

namespace Vl::Host {

namespace {

using Core::Reflection::IType;

bool IsNull(const IType& type)
{
    return type.Equals(Core::Reflection::NullType());
}

bool IsActorType(const IType& type)
{
    const std::string actor = Core::Reflection::GetTypeName<Core::Engine::Actor>();
    // The chain ends at the null type; the bound guards against a registry with a cycle.
    const IType* current = &type;
    // The type itself counts, so the Actor type's own entry matches. At most 64 steps are taken,
    // the type included.
    for (int depth = 0; depth < 64 && !IsNull(*current); ++depth) {
        if (current->GetName() == actor) {
            return true;
        }
        current = &current->GetParent();
    }
    return false;
}

// The file name of the library whose static data holds the type object.
std::string LibraryOf(const IType& type)
{
    Dl_info info{};
    // dladdr maps the address of the type object to the shared object that contains it. When that
    // fails or gives no file name, the library is left empty.
    if (dladdr(static_cast<const void*>(&type), &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The long standard name of a text is written the way people write it.
std::string DisplayTypeName(const std::string& name)
{
    return name == Core::Reflection::GetTypeName<std::string>() ? "std::string" : name;
}

TypeReference::Property DescribeProperty(const IType& owner, const std::string& name,
                                         Core::Reflection::IObject* instance)
{
    TypeReference::Property property;
    property.name = name;
    // Without an instance nothing can be read, so only the name is filled and settable stays
    // false.
    if (instance == nullptr) {
        return property;
    }
    boost::any value;
    try {
        value = owner.GetProperty(boost::any(instance), name);
    } catch (const std::exception&) {
        return property;
    }
    if (value.empty()) {
        return property;
    }
    const std::string typeName = Core::Reflection::ConvertCppTypename(value.type().name());
    property.valueType = DisplayTypeName(typeName);
    if (value.type() == typeid(std::string)) {
        // String defaults need no conversion and any text can set them, so they are always
        // settable.
        property.defaultText = boost::any_cast<std::string>(value);
        property.settable = true;
        return property;
    }
    // The same conversions the host uses to set the property from a scene attribute.
    boost::any text = Core::Reflection::Convert(value, Core::Reflection::GetTypeOf<std::string>());
    // A value with no conversion to text leaves defaultText empty and settable false, though
    // valueType is already filled.
    if (text.type() != typeid(std::string)) {
        return property;
    }
    property.defaultText = boost::any_cast<std::string>(text);
    const IType& target = Core::Reflection::GetType(typeName);
    // Settable means the default's own text converts back, which is the round trip a scene
    // attribute would take.
    property.settable = !IsNull(target) && !Core::Reflection::Convert(text, target).empty();
    return property;
}

// A default as it would be written: texts that are empty, have blanks at an end or hold control
// characters are quoted, with C escapes.
std::string DisplayText(const std::string& text)
{
    // Example: a b prints as it is. An empty text prints as two quote marks, and a text holding a
    // tab prints quoted with backslash-t.
    bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ';
    for (unsigned char c : text) {
        // Bytes from 0x80 up count as plain, so UTF-8 text passes unquoted.
        plain = plain && c >= 0x20 && c != 0x7f;
    }
    if (plain) {
        return text;
    }
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                static const char digits[] = "0123456789abcdef";
                // Other control bytes become two lowercase hex digits, high nibble first: byte
                // 0x01 gives \x01.
                quoted += std::string("\\x") + digits[c >> 4] + digits[c & 15];
            } else {
                quoted += char(c);
            }
        }
    }
    return quoted + "\"";
}

// Pads a column to the width.
std::string Pad(const std::string& text, size_t width)
{
    // Text already at or past the width is returned whole, so a long name pushes its row's later
    // columns right instead of being cut.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

std::vector<TypeReference::Entry> TypeReference::GetActorTypes()
{
    std::vector<Entry> entries;
    for (const IType* type : Core::Reflection::GetTypes()) {
        if (IsActorType(*type)) {
            entries.push_back(Entry{type->GetName(), LibraryOf(*type)});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

TypeReference::Description TypeReference::Describe(const std::string& name)
{
    const IType& type = Core::Reflection::GetType(name);
    if (IsNull(type)) {
        VL_THROW("Host: unknown type '" + name + "'; vlhost --list-types lists the actor types");
    }
    Description description;
    description.name = type.GetName();
    description.library = LibraryOf(type);
    description.actor = IsActorType(type);
    // The chain starts with the type itself and is capped at 64 entries, the same bound
    // IsActorType uses. The parents list leaves the type out.
    std::vector<const IType*> chain{&type};
    for (const IType* parent = &type.GetParent(); !IsNull(*parent) && chain.size() < 64;
         parent = &parent->GetParent()) {
        description.parents.push_back(parent->GetName());
        chain.push_back(parent);
    }

    boost::intrusive_ptr<Core::Reflection::IObject> instance;
    try {
        // An any that does not hold IObject* leaves instance null, the same as a throw does, and
        // the type is reported as not creatable.
        boost::any made = type.CreateInstance();
        if (Core::Reflection::IObject* const* object =
                boost::any_cast<Core::Reflection::IObject*>(&made)) {
            instance = *object;
        }
    } catch (const std::exception&) {
        instance = nullptr;
    }
    description.creatable = instance != nullptr;

    // A key listed again by a parent is answered by the nearest type, so it is shown there only.
    std::set<std::string> shown;
    for (const IType* owner : chain) {
        PropertyGroup group{owner->GetName(), {}};
        for (const std::string& key : owner->GetProperties()) {
            // Example: if the type and its parent both list Color, only the type's insert
            // succeeds, so Color appears once, under the type.
            if (shown.insert(key).second) {
                group.properties.push_back(DescribeProperty(*owner, key, instance.get()));
            }
        }
        if (!group.properties.empty()) {
            description.groups.push_back(std::move(group));
        }
    }
    if (auto* actor = dynamic_cast<Core::Engine::Actor*>(instance.get())) {
        description.messages = actor->GetMessageNames();
    }
    return description;
}

std::string TypeReference::FormatList(const std::vector<Entry>& entries)
{
    size_t width = 0;
    for (const Entry& entry : entries) {
        width = std::max(width, entry.name.size());
    }
    std::string text;
    for (const Entry& entry : entries) {
        // Names are padded to the longest plus two, so the library column lines up. With abc and
        // abcdef, each library follows 8 characters.
        text += Pad(entry.name, width + 2) + entry.library + "\n";
    }
    return text;
}

std::string TypeReference::Format(const Description& d)
{
    std::string text = d.name + "\n";
    if (!d.library.empty()) {
        text += "  library: " + d.library + "\n";
    }
    if (!d.parents.empty()) {
        text += "  parents:";
        for (size_t i = 0; i < d.parents.size(); ++i) {
            text += (i == 0 ? " " : " > ") + d.parents[i];
        }
        text += "\n";
    }
    if (!d.actor) {
        text += "  not an actor: a scene cannot hold it\n";
    }
    if (!d.creatable) {
        text += "  cannot be created by name (a base type): defaults and messages unknown\n";
    }

    text += "\nProperties (attribute, value type, default):\n";
    if (d.groups.empty()) {
        text += "    none\n";
    }
    // The widths start at 4 and 10 and grow to the longest name and type across all groups, so
    // every group shares one alignment.
    size_t nameWidth = 4;
    size_t typeWidth = 10;
    for (const PropertyGroup& group : d.groups) {
        for (const Property& p : group.properties) {
            nameWidth = std::max(nameWidth, p.name.size());
            typeWidth = std::max(typeWidth, p.valueType.size());
        }
    }
    for (const PropertyGroup& group : d.groups) {
        // The type's own group prints without a heading. Each parent's group is headed by its
        // owner's name.
        if (group.owner != d.name) {
            text += "  from " + group.owner + ":\n";
        }
        for (const Property& p : group.properties) {
            // A key the type lists without keeping a value reads as nothing; a scene cannot set it.
            std::string value = !d.creatable         ? "?"
                                : p.valueType.empty() ? "(no value: a scene cannot set it)"
                                                      : DisplayText(p.defaultText);
            std::string line = "    " + Pad(p.name, nameWidth + 2)
                               + Pad(p.valueType.empty() ? "-" : p.valueType, typeWidth + 2) + value;
            if (d.creatable && !p.valueType.empty() && !p.settable) {
                line += "  (not settable from a scene)";
            }
            text += line + "\n";
        }
    }

    // Messages are listed only when read from an actor instance. For other types this section is
    // left out entirely.
    if (d.actor && d.creatable) {
        text += "\nMessages:\n";
        if (d.messages.empty()) {
            text += "    none\n";
        }
        for (const std::string& message : d.messages) {
            text += "    " + message + "\n";
        }
    }
    return text;
}

} // namespace Vl::Host
