#pragma once
// What the loaded libraries offer to people who write scenes, read from the engine's own
// reflection: the registered actor types and, per type, its properties (attribute name, value
// type, default value) and the messages it handles.

#include <string>
#include <vector>

namespace Vl::Host {

class TypeReference {
public:
    struct Property {
        std::string name;
        std::string valueType;   // converted name of the value's type ("" when unreadable)
        std::string defaultText; // the default as a scene attribute would write it
        bool settable = false;   // a scene attribute can give it a value (the text converts)
    };

    struct PropertyGroup {
        std::string owner;       // the type that lists these properties
        std::vector<Property> properties;
    };

    struct Description {
        std::string name;
        std::string library;     // file name of the library that registers it
        std::vector<std::string> parents;   // nearest first
        bool actor = false;      // derives from the actor base, so a scene can hold it
        bool creatable = false;  // CreateObject makes one (defaults are known only then)
        std::vector<PropertyGroup> groups;  // the type's own first, then each parent's
        std::vector<std::string> messages;  // handled messages, in name order (actors only)
    };

    // Every registered actor type with the library that registers it, in name order.
    struct Entry {
        std::string name;
        std::string library;
    };
    static std::vector<Entry> GetActorTypes();

    // Describes a registered type: defaults and messages are read from a new instance, made
    // and released here. Throws Vl::Core::Debug::Exception for a name that is not registered.
    static Description Describe(const std::string& name);

    // The texts vlhost prints for --list-types and --describe.
    static std::string FormatList(const std::vector<Entry>& entries);
    static std::string Format(const Description& description);
};

} // namespace Vl::Host
