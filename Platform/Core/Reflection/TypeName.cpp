#include "Core/Reflection/TypeName.h"

#include <cxxabi.h>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace Vl::Core::Reflection {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

// Removes a keyword that starts a name ("class Foo", "<struct Foo>", ", enum E").
void RemoveKeyword(std::string& text, const std::string& keyword)
{
    const std::string word = keyword + " ";
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        if (at == 0 || !IsNameChar(text[at - 1])) {
            text.erase(at, word.size());
        } else {
            at += word.size();
        }
    }
}

std::string Normalize(std::string text)
{
    RemoveKeyword(text, "class");
    RemoveKeyword(text, "struct");
    RemoveKeyword(text, "enum");
    ReplaceAll(text, "std::__cxx11::", "std::");
    ReplaceAll(text, "std::__1::", "std::");
    // One blank after each comma, none around other punctuation.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            const char previous = out.empty() ? '\0' : out.back();
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            // A blank survives only between two name characters ("unsigned int").
            if (IsNameChar(previous) && IsNameChar(next)) {
                out += ' ';
            }
            continue;
        }
        out += c;
        if (c == ',') {
            out += ' ';
        }
    }
    return out;
}

std::string Demangle(const std::string& rawName)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(rawName.c_str(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        std::free(demangled);
        return rawName;
    }
    std::string result(demangled);
    std::free(demangled);
    return result;
}

} // namespace

std::string ConvertCppTypename(const std::string& rawName)
{
    // Demangling is slow and the same few names are asked for all the time.
    static auto* mutex = new std::mutex(); // never destroyed: used during process exit
    static auto* cache = new std::unordered_map<std::string, std::string>();
    {
        std::lock_guard<std::mutex> lock(*mutex);
        auto found = cache->find(rawName);
        if (found != cache->end()) {
            return found->second;
        }
    }
    std::string name = Normalize(Demangle(rawName));
    std::lock_guard<std::mutex> lock(*mutex);
    cache->emplace(rawName, name);
    return name;
}

} // namespace Vl::Core::Reflection
