// The main window on fixture folders, to be read and pressed over AT-SPI: every location it
// reads is a folder below the root given as its only argument, and it runs the real pump.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/fake_system.h"
#include "ui/app.h"
#include "ui/enter_key.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s FIXTURE-ROOT\n", argv[0]);
        return 2;
    }
    sweepwise::setUpFonts();
    sweepwise::EnterPressesButtons::install();
    const std::string root = argv[1];
    RealClockSystem system;
    system.temp = root + "/temp/";
    system.winTemp = root + "/wintemp";
    system.netTemp = root + "/net";
    system.cookies = root + "/cookies";
    system.drives = {root + "/c/"};

    sweepwise::QtUiServices ui(system);
    sweepwise::App program(system, ui);
    sweepwise::Frm1& window = program.window();
    window.show();
    // No window manager gives it the keyboard: it takes it, as a desktop would give it.
    window.activateWindow();
    return app.exec();
}
