#pragma once
// Interfaces offered by the class of the test plug-in, known to the tests by their names only.

#include "Core/Reflection/IUnknown.h"

#include <string>

namespace Vl::Tests::Plugin {

class IGreeter : public Vl::Core::Reflection::IUnknown {
public:
    virtual std::string Greet() const = 0;
};

class ICounter : public Vl::Core::Reflection::IUnknown {
public:
    virtual int Increment() = 0;
};

// Never listed by any type: asking for it must answer null.
class IUnlisted : public Vl::Core::Reflection::IUnknown {
public:
    virtual void Nothing() = 0;
};

// The converted names of the plug-in's classes.
constexpr const char* BaseTypeName = "Vl::Tests::Plugin::Base";
constexpr const char* WidgetTypeName = "Vl::Tests::Plugin::Widget";

} // namespace Vl::Tests::Plugin

// Exported by the plug-in: the reflection name of std::map<std::string, Vector3<float>*>
// as the plug-in computes it, written into buffer (truncated to size).
extern "C" void VlTestPluginTypeName(char* buffer, int size);
