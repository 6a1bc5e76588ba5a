#include "ui/junk_row_menu.h"

#include "platform/paths.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMimeData>
#include <QProcess>
#include <QTableView>

namespace sweepwise {

JunkRowMenu::JunkRowMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("junkRowMenu"));
    setAccessibleName(QString::fromUtf8("垃圾文件的操作"));
    keepFile = addAction(QString::fromUtf8("保留此文件（以后不再列出）"));
    keepFolder = addAction(QString::fromUtf8("保留所在文件夹"));
    addSeparator();
    openFolder = addAction(QString::fromUtf8("打开所在文件夹"));
    copyPath = addAction(QString::fromUtf8("复制路径"));
}

bool JunkRowMenu::openFor(QTableView* view, const QContextMenuEvent& event, bool enabled) {
    QModelIndex row;
    QPoint where;
    if (event.reason() == QContextMenuEvent::Mouse) {
        // A mouse asks from the view's viewport, at the row under the pointer.
        const QPoint at = view->viewport()->mapFromGlobal(event.globalPos());
        row = view->indexAt(at);
        where = event.globalPos();
    } else {
        row = view->currentIndex();
        const QRect shown = view->visualRect(row);
        where = view->viewport()->mapToGlobal(shown.bottomLeft());
    }
    if (!row.isValid()) {
        return false;
    }
    m_position = row.row() + 1;
    for (QAction* action : actions()) {
        action->setEnabled(enabled);
    }
    popup(where);
    return true;
}

QString fileUri(std::string_view path) {
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

void showInFileManager(std::string_view path) {
    const QString file = fileUri(path);
    const QString folder = fileUri(platform::folderOf(path));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto openFolder = [folder] {
        QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
    };
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    // Not waited for: a file manager that is slow to start must not hold up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [openFolder](QDBusPendingCallWatcher* done) {
                         if (done->isError()) {
                             openFolder();
                         }
                         done->deleteLater();
                     });
}

void copyPathToClipboard(std::string_view path) {
    auto* data = new QMimeData;
    // The bytes themselves: a name that is not valid UTF-8 pastes as it is on disk.
    data->setData(QStringLiteral("text/plain"), QByteArray(path.data(), qsizetype(path.size())));
    data->setData(QStringLiteral("text/uri-list"),
                  (fileUri(path) + QStringLiteral("\r\n")).toLatin1());
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace sweepwise
