#pragma once
// The application framework as the engine sees it: the main window. The host is headless, so the
// main window is a client area of a size (640 x 480 until the host sets another).

#include <memory>

namespace Vl::Core::Gui {
class Window;
}

namespace Vl::Core::Engine {

class Framework {
public:
    static constexpr int DefaultWidth = 640;
    static constexpr int DefaultHeight = 480;

    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    Gui::Window& GetMainWindow();

private:
    std::unique_ptr<Gui::Window> mMainWindow;
};

// The process-wide framework.
Framework& GetFramework();

} // namespace Vl::Core::Engine
