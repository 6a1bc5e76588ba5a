/*
 * Opens web links in the desktop's browser. When the program runs as root, it does so as the user
 * who started it through sudo or pkexec. That user's id comes from the environment and their
 * account from the password database. A small fresh environment is built from both, so the browser
 * joins that user's session. setpriv then switches user and group ids and sets up supplementary
 * groups before it runs xdg-open.
 */
#include "ui/desktop_launch.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>

#include "platform/process.h"

namespace sweepwise {

namespace {

std::optional<uid_t> desktopUserId(const QProcessEnvironment& ours) {
    // SUDO_UID is tried before PKEXEC_UID. A value that is not a number, or is 0, is passed over,
    // so root is never taken as the desktop user.
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        bool number = false;
        const uint uid = ours.value(QString::fromLatin1(name)).toUInt(&number);
        if (number && uid != 0) {
            return uid_t(uid);
        }
    }
    return std::nullopt;
}

bool ownedBy(const QString& path, uid_t uid) {
    // An empty path, or one that cannot be stat'ed, counts as not owned.
    struct stat status {};
    return !path.isEmpty() && ::stat(path.toLocal8Bit().constData(), &status) == 0 &&
           status.st_uid == uid;
}

}  // namespace

std::optional<LinkLaunch> launchAsDesktopUser(const QUrl& link, const QProcessEnvironment& ours) {
    const std::optional<uid_t> uid = desktopUserId(ours);
    if (!uid) {
        return std::nullopt;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The buffer holds the entry's strings. A failed lookup, an entry too large for the buffer, or
    // a user with no entry all give no launch.
    if (::getpwuid_r(*uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    // Nothing of root's environment goes along but what reaches that user's own desktop.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(entry.pw_dir));
    environment.insert(QStringLiteral("USER"), QString::fromLocal8Bit(entry.pw_name));
    environment.insert(QStringLiteral("LOGNAME"), QString::fromLocal8Bit(entry.pw_name));
    environment.insert(QStringLiteral("SHELL"), QString::fromLocal8Bit(entry.pw_shell));
    // A fixed search path rather than root's, so xdg-open and the browser are found among the
    // system folders.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    // Only the locale and display variables pass through, and only those that are set.
    for (const char* name : {"LANG", "LC_ALL", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (ours.contains(QString::fromLatin1(name))) {
            environment.insert(QString::fromLatin1(name), ours.value(QString::fromLatin1(name)));
        }
    }
    const QString xauthority = ours.value(QStringLiteral("XAUTHORITY"));
    // The X authority file goes along only if it belongs to that user.
    if (ownedBy(xauthority, *uid)) {
        environment.insert(QStringLiteral("XAUTHORITY"), xauthority);
    }
    // The user's run-time folder and session bus: those given when they are that user's, else
    // where the login manager makes them.
    QString runtime = ours.value(QStringLiteral("XDG_RUNTIME_DIR"));
    QString bus = ours.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // With uid 1000 and no usable XDG_RUNTIME_DIR, the folder becomes /run/user/1000. The bus
    // becomes unix:path=/run/user/1000/bus if that socket is the user's; otherwise no bus address
    // is set. A given bus address is kept only with a given folder that the user owns.
    if (!ownedBy(runtime, *uid)) {
        runtime = QStringLiteral("/run/user/%1").arg(*uid);
        bus = ownedBy(runtime + QStringLiteral("/bus"), *uid)
                  ? QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus")
                  : QString();
    }
    // Checked again, since the fallback folder may not exist or may belong to someone else.
    if (ownedBy(runtime, *uid)) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    if (!bus.isEmpty()) {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    }
    return LinkLaunch{
        QStringLiteral("/usr/bin/setpriv"),
        {QStringLiteral("--reuid=%1").arg(*uid), QStringLiteral("--regid=%1").arg(entry.pw_gid),
         QStringLiteral("--init-groups"), QStringLiteral("--"), QStringLiteral("xdg-open"),
         link.toString()},
        environment};
}

QString openInDesktopBrowser(const QUrl& link) {
    // Not running as root: Qt opens the link in place, and an empty text is returned whatever
    // openUrl answers.
    if (!platform::runsAsAdministrator()) {
        QDesktopServices::openUrl(link);
        return {};
    }
    const std::optional<LinkLaunch> launch =
        launchAsDesktopUser(link, QProcessEnvironment::systemEnvironment());
    if (!launch) {
        return QString::fromUtf8("程序以 root 身份运行，且不知道桌面用户是谁：链接没有打开。");
    }
    QProcess process;
    process.setProgram(launch->program);
    process.setArguments(launch->arguments);
    process.setProcessEnvironment(launch->environment);
    // The child starts in / with its standard streams on the null device, so it keeps nothing of
    // this program's working folder or terminal.
    process.setWorkingDirectory(QStringLiteral("/"));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Started detached, so the browser outlives this QProcess object and the program itself.
    if (!process.startDetached()) {
        return QString::fromUtf8("无法启动桌面的浏览器：链接没有打开。");
    }
    return {};
}

}  // namespace sweepwise
