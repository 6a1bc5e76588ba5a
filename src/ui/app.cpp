#include "ui/app.h"

namespace sweepwise {

App::App(platform::System& system, platform::UiServices& ui)
    : m_ui(ui), m_core(system, ui), m_window(m_core) {
    // What the core changed reaches the windows just before events run, when it can be seen.
    m_ui.setRefresh([this](bool lists) { m_window.publish(lists); });
}

App::~App() {
    m_ui.setRefresh({});
}

}  // namespace sweepwise
