/*
 * Drives the main window's row context menu in a fixture world and checks the keep list it writes.
 * Keeping a file or its folder takes the matching rows out at once and appends an absolute path
 * line to a keep file whose config folder is created on demand. Later scans and cleanings skip
 * whatever that file lists. Other tests cover opening the menu with the Menu key and its entries
 * being disabled while a scan or cleaning runs. They also cover a bad keep line reported only
 * once, a config folder that cannot be created, and path bytes reaching the folder opener and
 * clipboard unchanged. The last test checks that cleaning rechecks package ownership and the keep
 * list.
 */
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "common/package_fixture.h"
#include "platform/package_files.h"
#include "ui/app_world.h"
#include "ui/junk_row_menu.h"

using namespace sweepwise;
using test::click;
using test::World;

namespace {

// A world whose net folder holds more than one file in a folder, and whose keep list lives in a
// fixture config folder that does not exist yet.
struct KeepWorld : World {
    std::string keepFile;

    // Adds a second file to net/n and one to net/m, so keeping the folder net/n/ must remove two
    // rows.
    KeepWorld() {
        tree.file("net/n/other.bin", 5);
        tree.file("net/m/x.bin", 4);
        // The keep file lies under a config folder that the fixture does not create.
        keepFile = tree.path("config/sweepwise/keep.txt");
        system.keepList = keepFile;
        open();
    }

    // Searches the store by full path and returns the 1-based position, or 0 when no row has that
    // path; the tests use 0 to check that a row has gone.
    int rowOf(const std::string& relative) {
        JunkList& junk = window->junkList();
        for (int i = 1; i <= junk.count(); ++i) {
            if (junk.path(i) == tree.path(relative)) {
                return i;
            }
        }
        return 0;
    }

    // Opens the context menu on a row as the right mouse button does; false when none opened.
    bool rightClick(int position) {
        // Publishing first puts the rows into the view; otherwise the index of a row not yet
        // inserted would be invalid and its rectangle empty.
        window->publish();
        QTableView* view = window->Lm;
        // The menu works with 1-based store positions, so the view row is one less.
        const QPoint at = view->visualRect(view->model()->index(position - 1, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        return window->rowMenu()->isVisible();
    }

    void choose(QAction* action) {
        JunkRowMenu* menu = window->rowMenu();
        QVERIFY(menu->isVisible());
        QVERIFY(action->isEnabled());
        // Clicks inside the action's own rectangle in the menu, as a user would, then waits for
        // the menu to close.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
    }

    // The files of `before` that are no longer there.
    std::set<std::string> goneSince(const std::set<std::string>& before) const {
        const std::set<std::string> now = tree.nonFolders();
        std::set<std::string> gone;
        // Both sets are ordered, which set_difference needs.
        std::ranges::set_difference(before, now, std::inserter(gone, gone.end()));
        return gone;
    }

    std::string keepText() const {
        std::ifstream in(keepFile, std::ios::binary);
        // Reads the whole file as raw bytes; when the file does not exist the result is an empty
        // string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

QString fromUtf8(const std::string& text) {
    // The explicit length keeps every byte of the path when the expected message text is built.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

class KeepListWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptRowsGoAtOnceStayOutOfLaterScansAndAreNotCleaned();
    void theMenuKeyOpensTheMenuForTheCurrentRow();
    void menuIsDisabledWhileAScanOrACleaningRunGoesOn();
    void aBadKeepFileIsToldOnceAndTheScanStillRuns();
    void aKeepFolderThatCannotBeCreatedIsTold();
    void openingTheFolderAndCopyingThePathKeepTheBytes();
    void cleaningRefusesFilesOwnedOrKeptSinceTheScan();
};

void KeepListWindowTest::keptRowsGoAtOnceStayOutOfLaterScansAndAreNotCleaned() {
    KeepWorld world;
    Frm1& w = *world.window;
    click(w.Cmdsc);
    // Six rows: with KeepWorld's two net files the total is 33 bytes, which the later counts start
    // from.
    QCOMPARE(w.junkList().count(), 6);

    QVERIFY(world.rightClick(world.rowOf("temp/a.log")));
    world.choose(w.rowMenu()->keepFile);
    // Keeping the 3-byte a.log takes its row out at once: 5 rows and 33 - 3 = 30 bytes.
    QCOMPARE(world.rowOf("temp/a.log"), 0);
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件5 个，总计大小共30Byte"));
    QCOMPARE(w.Lm->model()->rowCount(), 5);

    QVERIFY(world.rightClick(world.rowOf("net/n/cache.bin")));
    world.choose(w.rowMenu()->keepFolder);
    // Keeping the folder net/n/ removes cache.bin and the 5-byte other.bin, leaving 3 rows and 18
    // bytes.
    QCOMPARE(world.rowOf("net/n/cache.bin"), 0);
    QCOMPARE(world.rowOf("net/n/other.bin"), 0);
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件3 个，总计大小共18Byte"));
    // One line per keep, each ending in a newline; the folder is written with its trailing slash.
    QCOMPARE(world.keepText(),
             world.tree.path("temp/a.log") + "\n" + world.tree.path("net/n/") + "\n");

    // A later scan reads the keep list again and leaves both out.
    click(w.Cmdp);
    const QStringList rows = world.rows();
    QCOMPARE(std::set<QString>(rows.begin(), rows.end()),
             (std::set<QString>{"wintemp/w.txt", "net/m/x.bin", "cookies/user@site.txt"}));
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件3 个，总计大小共18Byte"));

    const std::set<std::string> before = world.tree.nonFolders();
    // Clean-all deletes exactly the three rows still listed, and every kept file survives.
    click(w.command8);
    const std::set<std::string> gone = world.goneSince(before);
    QCOMPARE(gone,
             (std::set<std::string>{"wintemp/w.txt", "net/m/x.bin", "cookies/user@site.txt"}));
}

void KeepListWindowTest::theMenuKeyOpensTheMenuForTheCurrentRow() {
    KeepWorld world;
    Frm1& w = *world.window;
    click(w.Cmdsc);
    // Publish so the view holds the rows before the current index is set.
    w.publish();
    const int row = world.rowOf("wintemp/w.txt");
    w.Lm->setCurrentIndex(w.Lm->model()->index(row - 1, 0));
    w.Lm->setFocus();
    QTest::keyClick(w.Lm, Qt::Key_Menu);
    QTRY_VERIFY(w.rowMenu()->isVisible());
    // The menu opened for the current row, given as its 1-based store position.
    QCOMPARE(w.rowMenu()->position(), row);
    world.choose(w.rowMenu()->keepFile);
    QCOMPARE(world.rowOf("wintemp/w.txt"), 0);
}

void KeepListWindowTest::menuIsDisabledWhileAScanOrACleaningRunGoesOn() {
    KeepWorld world;
    Frm1& w = *world.window;
    std::vector<bool> enabled;
    // Opens the menu on row 1 and records the enabled state of each entry that is not a separator.
    // It then triggers Keep anyway, to show that a disabled entry does nothing.
    const auto look = [&] {
        QVERIFY(world.rightClick(1));
        for (QAction* action : w.rowMenu()->actions()) {
            if (!action->isSeparator()) {
                enabled.push_back(action->isEnabled());
            }
        }
        // Chosen anyway, a disabled entry does nothing.
        w.rowMenu()->keepFile->trigger();
        w.rowMenu()->close();
    };
    // Runs look mid-scan, once the store holds one row.
    world.atRows(1, look);
    click(w.Cmdsc);
    // Four entries, all disabled; the scan still ends with six rows, so the Keep triggered during
    // it removed nothing.
    QCOMPARE(enabled, std::vector<bool>(4, false));
    QCOMPARE(w.junkList().count(), 6);

    enabled.clear();
    // Called on each pump of the cleaning run; done makes look run once only, at the first pump
    // after the cleaning window exists.
    world.ui.onPump = [&, done = false]() mutable {
        w.publish();
        if (!done && w.cleaningWindow() != nullptr) {
            done = true;
            look();
        }
    };
    click(w.command7);  // nothing ticked: the run deletes nothing
    QCOMPARE(enabled, std::vector<bool>(4, false));
    // The disabled Keep wrote no line.
    QVERIFY(world.keepText().empty());
}

void KeepListWindowTest::aBadKeepFileIsToldOnceAndTheScanStillRuns() {
    KeepWorld world;
    Frm1& w = *world.window;
    world.tree.folder("config/sweepwise");
    // The first line is relative and is skipped; the second is an absolute folder and still
    // applies.
    std::ofstream(world.keepFile) << "net/\n" << world.tree.path("cookies/") << "\n";
    click(w.Cmdsc);
    // One message, raised during the scan.
    QCOMPARE(world.ui.messages.size(), 1u);
    QCOMPARE(fromUtf8(world.ui.messages[0].title), QString::fromUtf8("提示"));
    QCOMPARE(world.ui.messages[0].flags, 64);
    QCOMPARE(fromUtf8(world.ui.messages[0].text),
             QString::fromUtf8("保留列表 ") + fromUtf8(world.keepFile) +
                 QString::fromUtf8(" 第 1 行不是绝对路径，已跳过：“net/”"));
    // The line that could be read still counts; the rest of the scan is as always.
    QCOMPARE(w.junkList().count(), 5);
    // The cookie file lies under the kept cookies folder, so the scan leaves it out.
    QCOMPARE(world.rowOf("cookies/user@site.txt"), 0);
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));

    click(w.Cmdp);  // two more runs, the same problem: not told again
    QCOMPARE(world.ui.messages.size(), 1u);
    // The Rescan gives the same five rows as the first scan.
    QCOMPARE(w.junkList().count(), 5);
}

void KeepListWindowTest::aKeepFolderThatCannotBeCreatedIsTold() {
    KeepWorld world;
    Frm1& w = *world.window;
    world.tree.file("config", 1);  // where the folder should go there is a file
    click(w.Cmdsc);
    QVERIFY(world.rightClick(1));
    world.choose(w.rowMenu()->keepFile);
    // Keeping fails, and the failure is told in one message naming the row's path and the keep
    // file.
    QCOMPARE(world.ui.messages.size(), 1u);
    QCOMPARE(fromUtf8(world.ui.messages[0].title), QString::fromUtf8("提示"));
    QCOMPARE(fromUtf8(world.ui.messages[0].text),
             QString::fromUtf8("无法创建保留列表所在的文件夹，未能保留 “") +
                 fromUtf8(std::string(w.junkList().path(1))) + QString::fromUtf8("”：") +
                 fromUtf8(world.keepFile) + QString::fromUtf8("。"));
    QCOMPARE(w.junkList().count(), 6);  // nothing kept, nothing taken out
}

void KeepListWindowTest::openingTheFolderAndCopyingThePathKeepTheBytes() {
    KeepWorld world;
    Frm1& w = *world.window;
    // tree.file returns the full path; the name holds two raw non-ASCII bytes and a space.
    const std::string name = world.tree.file("temp/\xff\xfe junk.bin", 2);
    std::vector<std::string> opened;
    // The test opener records the path it is given instead of opening anything.
    w.setFolderOpener([&](std::string_view path) { opened.emplace_back(path); });
    click(w.Cmdsc);

    QVERIFY(world.rightClick(world.rowOf("temp/\xff\xfe junk.bin")));
    world.choose(w.rowMenu()->openFolder);
    // The opener receives the file's full path with the bytes unchanged.
    QCOMPARE(opened, std::vector<std::string>{name});

    QVERIFY(world.rightClick(world.rowOf("temp/\xff\xfe junk.bin")));
    world.choose(w.rowMenu()->copyPath);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied != nullptr);
    // The plain-text form holds the path bytes as they are, not a re-encoding.
    QCOMPARE(copied->data(QStringLiteral("text/plain")),
             QByteArray(name.data(), qsizetype(name.size())));
    const QString uri = fileUri(name);
    // Each uri-list entry ends in CRLF; percent-encoding leaves the URI as ASCII, so toLatin1
    // loses nothing.
    QCOMPARE(copied->data(QStringLiteral("text/uri-list")), (uri + "\r\n").toLatin1());
    // Each raw byte and the space are percent-encoded.
    QVERIFY(uri.endsWith(QStringLiteral("/temp/%FF%FE%20junk.bin")));
}

void KeepListWindowTest::cleaningRefusesFilesOwnedOrKeptSinceTheScan() {
    KeepWorld world;
    Frm1& w = *world.window;
    click(w.Cmdsc);
    // After the scan a package comes to own one file, and the user keeps another by hand.
    world.system.packages = platform::PackageFiles::loadDpkg(
        test::writeDpkgDatabase(world.tree, {{"late", {world.tree.path("wintemp/w.txt")}}}));
    world.tree.folder("config/sweepwise");
    // The keep line is written after the scan, so only cleaning can see it.
    std::ofstream(world.keepFile) << world.tree.path("net/m/") << "\n";

    const std::set<std::string> before = world.tree.nonFolders();
    // Cleaning rechecks each row: w.txt now belongs to a package and x.bin lies in the kept net/m/
    // folder, so both stay, and the other four files are deleted.
    click(w.command8);
    const std::set<std::string> gone = world.goneSince(before);
    QCOMPARE(gone, (std::set<std::string>{"temp/a.log", "net/n/cache.bin", "net/n/other.bin",
                                          "cookies/user@site.txt"}));
    const QStringList rows = world.rows();
    QCOMPARE(std::set<QString>(rows.begin(), rows.end()),
             (std::set<QString>{"wintemp/w.txt", "net/m/x.bin"}));
    // The message counts the 2 files left, which match the rows still listed.
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("未清除文件2个。您可以关闭其他的程序后重试。"));
}

int main(int argc, char* argv[]) {
    return test::testMain<KeepListWindowTest>(argc, argv,
                                              [](const QString&, const std::string&) { return 1; });
}

#include "keep_list_window_test.moc"
