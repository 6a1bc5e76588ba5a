#include <QDesktopServices>

#include "platform/process.h"
#include "ui/desktop_launch.h"

namespace sweepwise {

// Windows starts no browser for another user here: an elevated program's links stay closed.
std::optional<LinkLaunch> launchAsDesktopUser(const QUrl&, const QProcessEnvironment&) {
    return std::nullopt;
}

QString openInDesktopBrowser(const QUrl& link) {
    if (platform::runsAsAdministrator()) {
        return QString::fromUtf8(
            "程序以管理员身份运行：链接没有打开，以免浏览器也以管理员身份运行。");
    }
    if (!QDesktopServices::openUrl(link)) {
        return QString::fromUtf8("无法打开默认浏览器：链接没有打开。");
    }
    return {};
}

}  // namespace sweepwise
