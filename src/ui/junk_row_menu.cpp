/*
 * Builds the junk list's context menu and opens it for one row. It records that row's 1-based
 * position for the handlers of its actions to read. A separate helper puts a path on the clipboard
 * both as raw bytes and as a file address.
 */
#include "ui/junk_row_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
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
    // For the mouse, the row is the one under the pointer. For the Menu key, it is the current
    // row, and the menu appears at that row's bottom-left corner.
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
    // Recorded before popup(), which returns at once; the chosen action fires later and reads
    // position().
    m_position = row.row() + 1;
    for (QAction* action : actions()) {
        // Every action follows `enabled`, so during a run the menu still opens but nothing in it
        // can be chosen.
        action->setEnabled(enabled);
    }
    popup(where);
    return true;
}

void copyPathToClipboard(std::string_view path) {
    auto* data = new QMimeData;
    // The bytes themselves: a name that is not valid UTF-8 pastes as it is on disk.
    data->setData(QStringLiteral("text/plain"), QByteArray(path.data(), qsizetype(path.size())));
    // The address line ends in CR LF, as the text/uri-list type requires.
    data->setData(QStringLiteral("text/uri-list"),
                  (fileUri(path) + QStringLiteral("\r\n")).toLatin1());
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace sweepwise
