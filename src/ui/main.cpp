#include <QApplication>

#include "platform/system.h"
#include "ui/app.h"
#include "ui/enter_key.h"
#include "ui/fonts.h"
#include "ui/qt_ui_services.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Lets the desktop match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.sweepwise.Sweepwise"));
    sweepwise::setUpFonts();
    sweepwise::EnterPressesButtons::install();

    sweepwise::platform::HostSystem system;
    sweepwise::QtUiServices ui(system);
    sweepwise::App app(system, ui);
    app.window().show();
    system.readPackageFilesAhead();
    return QApplication::exec();
}
