#pragma once
// The identifier of an actor: its id text.

#include <cstddef>
#include <functional>
#include <string>

namespace Vl::Core::Engine {

// "Null" (and the empty identifier) names no actor. Identifiers compare by their text.
class Identifier {
public:
    // The empty identifier.
    Identifier() = default;
    Identifier(const std::string& text) : mText(text) {}
    Identifier(const char* text) : mText(text != nullptr ? text : "") {}

    const std::string& GetText() const { return mText; }
    // True when the identifier names no actor: the text "Null" or the empty text.
    bool IsNull() const { return mText.empty() || mText == "Null"; }

    friend bool operator==(const Identifier& a, const Identifier& b) { return a.mText == b.mText; }
    friend bool operator!=(const Identifier& a, const Identifier& b) { return a.mText != b.mText; }
    friend bool operator<(const Identifier& a, const Identifier& b) { return a.mText < b.mText; }

private:
    std::string mText;
};

} // namespace Vl::Core::Engine

template <>
struct std::hash<Vl::Core::Engine::Identifier> {
    std::size_t operator()(const Vl::Core::Engine::Identifier& id) const noexcept
    {
        return std::hash<std::string>()(id.GetText());
    }
};
