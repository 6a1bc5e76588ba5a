#include "ui/new_version_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/fonts.h"

namespace sweepwise {

Frmnew::Frmnew(const BrowserFactory& browser) {
    setWindowTitle(QString::fromUtf8("查看新版本"));
    setWindowIcon(appIcon());
    // A tool window: a small title bar with a close box, and no button on the task bar. It still
    // keeps the program running when the main window has been closed.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(songTi(9));
    setBackground(this, QApplication::palette().color(QPalette::HighlightedText));
    setFixedSize(pixels(4680), pixels(4485));

    Label1 = label(this, "Label1", "您现在使用的版本是 2.15", twips(120, 240, 4335, 375));
    setTextColour(Label1, QColor(0, 0, 192));
    Label1->setFont(songTi(10.5));
    W1 = place(browser(this), "W1", twips(120, 720, 4335, 3015));
    W1->setAccessibleName(QString::fromUtf8("新版本介绍"));
    command1 = place(new QPushButton(QString::fromUtf8("确定"), this), "command1",
                     twips(1200, 3960, 1935, 375));
    connect(command1, &QPushButton::clicked, this, &QWidget::close);

    W1->Navigate(kNewVersionPage);
}

}  // namespace sweepwise
