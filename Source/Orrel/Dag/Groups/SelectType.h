#pragma once
// What a switch lets the scene visitor into.

#include "Orrel/Dag/Export.h"

#include <optional>
#include <string>
#include <vector>

namespace Vl::Orrel::Dag::Groups {

// Only All (1) has a meaning: any other value, None (0) included, visits no child. Carried as
// itself in the switch's "SelectType" property; its text form is the decimal value ("0", "1").
enum class SelectType : int { None = 0, All = 1 };

// Text forms used by the value conversions registered at load (std::string to and from
// SelectType and std::vector<bool>, the switch's "Mask").
VL_DAG_API std::string SelectTypeToText(SelectType value);
// Any decimal int is accepted (blanks around it allowed); other texts answer nothing.
VL_DAG_API std::optional<SelectType> SelectTypeFromText(const std::string& text);
// The flags as "true"/"false" separated by ";"; the empty mask is the empty text.
VL_DAG_API std::string MaskToText(const std::vector<bool>& mask);
// Flags separated by ";", each as the core library reads a bool ("true", "false", "1", "0",
// any letter case, blanks allowed); the empty or blank text is the empty mask. A flag that does
// not read answers nothing.
VL_DAG_API std::optional<std::vector<bool>> MaskFromText(const std::string& text);

} // namespace Vl::Orrel::Dag::Groups
