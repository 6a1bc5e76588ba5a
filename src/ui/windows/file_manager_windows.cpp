#include <QProcess>
#include <QUrl>

#include "platform/windows/wtf8.h"
#include "ui/junk_row_menu.h"

namespace sweepwise {

namespace {

// The path as Windows names it; a lone surrogate of a name stays one.
QString nativePath(std::string_view path) {
    const std::optional<std::wstring> wide = platform::toUtf16(path);
    return wide ? QString::fromStdWString(*wide)
                : QString::fromUtf8(path.data(), qsizetype(path.size()));
}

}  // namespace

QString fileUri(std::string_view path) {
    return QUrl::fromLocalFile(nativePath(path)).toString(QUrl::FullyEncoded);
}

void showInFileManager(std::string_view path) {
    // Explorer takes the file after "/select," as one argument, quoted as it is.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"") + nativePath(path) +
                                QStringLiteral("\""));
    explorer.startDetached();
}

}  // namespace sweepwise
