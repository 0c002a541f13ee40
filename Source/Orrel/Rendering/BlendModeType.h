#pragma once
// The registered type of IDevice::BlendMode, which gives the blend factors their text forms
// ("Zero", "One", "SrcAlpha", ...) through the core library's value conversions.

#include "Core/Reflection/Type.h"

#include <string>

namespace Vl::Orrel::Rendering {

// Registered at load under the reflection name of IDevice::BlendMode, with no parent, no
// properties and no interfaces. Its conversions to and from std::string are registered at load
// too and removed at unload.
class BlendModeType : public Vl::Core::Reflection::Type {
public:
    BlendModeType();

    // Null for every name: a blend mode offers no interfaces.
    Vl::Core::Reflection::IUnknown* QueryInterface(const boost::any& object,
                                                   const std::string& name) const override;
    // A pointer to a new IDevice::BlendMode holding One; the caller owns it.
    boost::any CreateInstance() const override;
};

// The text of a blend mode value; the empty text for a value outside the enumeration.
std::string BlendModeToText(int value);
// Exact, case-sensitive: "Default" and every unknown text give One (2).
int BlendModeFromText(const std::string& text);

} // namespace Vl::Orrel::Rendering
