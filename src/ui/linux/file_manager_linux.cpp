/*
 * Shows a file in the desktop's file manager by asking the session bus's FileManager1 service to
 * show the item. If there is no bus connection, or the call's reply is an error, it opens the
 * file's folder with xdg-open instead.
 */
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>

#include "platform/paths.h"
#include "ui/junk_row_menu.h"

namespace sweepwise {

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
    // The empty second argument is the startup id.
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
                         // The watcher is parented to the application, so it would otherwise live
                         // until exit.
                         done->deleteLater();
                     });
}

}  // namespace sweepwise
