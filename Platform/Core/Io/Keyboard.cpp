/*
 * Maps key names to codes and back by a linear scan of a table built from KeyCodes.inc through the
 * VL_KEY macro.
 */
#include "Core/Io/Keyboard.h"

namespace Vl::Core::Io {

namespace {

struct KeyName {
    const char* name;
    int code;
};

const KeyName KeyNames[] = {
#define VL_KEY(Name, Code) {#Name, Code},
#include "Core/Io/KeyCodes.inc"
#undef VL_KEY
};

} // namespace

int Keyboard::Convert(const std::string& name)
{
    for (const KeyName& key : KeyNames) {
        if (name == key.name) {
            // The first entry with an exactly equal name wins.
            return key.code;
        }
    }
    return 0;
}

std::string Keyboard::GetName(int code)
{
    for (const KeyName& key : KeyNames) {
        if (key.code == code) {
            // When several names share one code, the name listed first is answered.
            return key.name;
        }
    }
    return std::string();
}

} // namespace Vl::Core::Io
