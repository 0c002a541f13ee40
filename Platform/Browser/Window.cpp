/*
 * Keeps live windows' addresses in one mutex-guarded set, added by the constructor and removed by
 * the destructor; Find turns a handle back into a window only while that address is in the set.
 */
#include "Browser/Window.h"

#include <mutex>
#include <set>

namespace Browser {

namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}

std::set<const void*>& Live()
{
    static std::set<const void*> live;
    return live;
}

} // namespace

Window::Window()
{
    std::lock_guard<std::mutex> lock(Guard());
    Live().insert(this);
}

Window::~Window()
{
    std::lock_guard<std::mutex> lock(Guard());
    Live().erase(this);
}

Window* Window::Find(HWND handle)
{
    std::lock_guard<std::mutex> lock(Guard());
    const void* key = reinterpret_cast<const void*>(handle);
    return Live().count(key) != 0 ? reinterpret_cast<Window*>(handle) : nullptr;
}

} // namespace Browser
