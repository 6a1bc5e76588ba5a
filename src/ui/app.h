#pragma once

#include "core/sweeper.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "ui/main_window.h"

namespace sweepwise {

// The desktop program: the core and its main window, wired to the user-interface services once,
// the same way for the program, its tests and its benchmarks.
class App {
public:
    App(platform::System& system, platform::UiServices& ui);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Sweeper& core() { return m_core; }
    Frm1& window() { return m_window; }

private:
    platform::UiServices& m_ui;
    Sweeper m_core;
    Frm1 m_window;
};

}  // namespace sweepwise
