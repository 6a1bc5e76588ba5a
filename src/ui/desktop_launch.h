#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace sweepwise {

// How a link is handed to the desktop's browser: a program, its arguments and the whole
// environment it gets.
struct LinkLaunch {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Running as root, the browser must run as the person at the desktop, never as root: the user
// that sudo or pkexec was started by. Nothing when no such user is known.
std::optional<LinkLaunch> launchAsDesktopUser(const QUrl& link, const QProcessEnvironment& ours);

// Opens a web link in the desktop's browser; an empty text, or why it was not opened.
QString openInDesktopBrowser(const QUrl& link);

}  // namespace sweepwise
