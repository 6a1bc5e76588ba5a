#pragma once

#include <QMenu>
#include <QString>
#include <string_view>

class QAction;
class QContextMenuEvent;
class QTableView;

namespace sweepwise {

// The junk list's context menu: keeping a row's file or folder, showing it in the file manager
// and copying its path. It opens for one row, on the right button or the Menu key.
class JunkRowMenu : public QMenu {
    Q_OBJECT

public:
    explicit JunkRowMenu(QWidget* parent);

    // Opens the menu for the row that the event points at (the current row for the Menu key);
    // false when it points at none. `enabled` is false while a run is going on.
    bool openFor(QTableView* view, const QContextMenuEvent& event, bool enabled);
    // The row (1-based) that the menu was last opened for.
    int position() const { return m_position; }

    QAction* keepFile;
    QAction* keepFolder;
    QAction* openFolder;
    QAction* copyPath;

private:
    int m_position = 0;
};

// A "file://" address for a path's bytes, lossless whatever they are.
QString fileUri(std::string_view path);

// Asks the desktop's file manager to show the file selected, or opens its folder where no file
// manager answers.
void showInFileManager(std::string_view path);

// Puts the path on the clipboard: its bytes as text, and its address for file managers.
void copyPathToClipboard(std::string_view path);

}  // namespace sweepwise
