#pragma once
// A location of a file or page, kept as its text. The text "Null" names no location.

#include <string>

namespace Vl::Core::Io {

class Url {
public:
    // The default location is "Null": none.
    Url() : mText("Null") {}
    Url(const std::string& text) : mText(text) {}
    Url(const char* text) : mText(text ? text : "") {}

    const std::string& GetText() const { return mText; }
    // True for the text "Null".
    bool IsNull() const { return mText == "Null"; }
    // The extension of the location without its dot ("" when there is none).
    std::string GetExtension() const;

    bool operator==(const Url& other) const { return mText == other.mText; }
    bool operator!=(const Url& other) const { return mText != other.mText; }
    bool operator<(const Url& other) const { return mText < other.mText; }

private:
    std::string mText;
};

} // namespace Vl::Core::Io
