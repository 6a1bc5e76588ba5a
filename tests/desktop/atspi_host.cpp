// The main window on fixture folders, to be read and pressed over AT-SPI: every location it
// reads is a folder below the root given as its only argument, and it runs the real pump.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/fake_system.h"
#include "ui/app.h"
#include "ui/enter_key.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/new_version_window.h"
#include "ui/qt_ui_services.h"

namespace {

struct RealClockSystem : sweepwise::test::FakeSystem {
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleep(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

// The page is never fetched here: as root it would come from the network.
class BlankBrowser : public sweepwise::WebBrowser {
public:
    using WebBrowser::WebBrowser;
    void Navigate(const QUrl&) override {}
};

// No window manager runs on the test's X server, so no window is given the keyboard. This
// gives it as a desktop's would: to each window when it is shown, and when one closes, back to
// the last shown of those still open.
class StandInWindowManager : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window == nullptr || !window->isWindow() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            std::erase(m_shown, window);
            m_shown.push_back(window);
            window->activateWindow();
        } else if (event->type() == QEvent::Hide) {
            std::erase(m_shown, window);
            std::erase_if(m_shown, [](const QPointer<QWidget>& open) {
                return open.isNull() || !open->isVisible();
            });
            if (!m_shown.empty()) {
                m_shown.back()->activateWindow();
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> m_shown;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s FIXTURE-ROOT\n", argv[0]);
        return 2;
    }
    sweepwise::setUpFonts();
    sweepwise::EnterPressesButtons::install();
    app.installEventFilter(new StandInWindowManager(&app));
    const std::string root = argv[1];
    RealClockSystem system;
    system.temp = root + "/temp/";
    system.winTemp = root + "/wintemp";
    system.netTemp = root + "/net";
    system.cookies = root + "/cookies";
    system.drives = {root + "/c/", root + "/d/"};

    sweepwise::QtUiServices ui(system);
    sweepwise::App program(system, ui);
    sweepwise::Frm1& window = program.window();
    window.setBrowserFactory([](QWidget* parent) { return new BlankBrowser(parent); });
    window.show();
    return app.exec();
}
