/*
 * Drives the whole application through test::World: it opens the window, clicks Cmdsc to scan and
 * command8 to clean. Snapshots of the tree taken before and after each clean show exactly which
 * entries were removed. Each test expects the four kQuickFiles paths to be removed besides its own
 * files. The cases are files held open or mapped by other processes, an entry swapped for a
 * non-regular or linked one between scan and clean, and a file deeper than PATH_MAX.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QPushButton>
#include <QtTest>
#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "common/tree_snapshot.h"
#include "ui/app_world.h"
#include "ui/cleaning_window.h"

using namespace sweepwise;
using test::click;
using test::HeldByAnotherProcess;
using test::TempTree;
using test::World;

namespace {

// Paths, relative to the tree root, of the four files each test expects its clean to remove
// besides its own.
constexpr const char* kQuickFiles[] = {"temp/a.log", "wintemp/w.txt", "net/n/cache.bin",
                                       "cookies/user@site.txt"};

// Returns the rows followed by one "ticked" entry per checked row, so a size equal to the row
// count means no row is ticked. Three rows with one ticked would give 4.
QStringList rowsLeft(World& world) {
    QStringList rows = world.rows();
    for (int row = 1; row <= world.window->junkList().count(); ++row) {
        if (world.window->junkList().checked(row)) {
            rows << QStringLiteral("ticked");
        }
    }
    return rows;
}

}  // namespace

class CleaningFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filesInUseComeBackAsRowsNotRemoved();
    void entriesReplacedBetweenScanAndClean_data();
    void entriesReplacedBetweenScanAndClean();
    void fileDeeperThanPathMaxIsDeleted();
};

void CleaningFaultsTest::filesInUseComeBackAsRowsNotRemoved() {
    World world;
    world.tree.file("temp/mapped.log", 4);
    world.tree.file("temp/after-scan.log", 5);
    world.tree.file("temp/during-run.log", 6);
    HeldByAnotherProcess mapped(world.tree.path("temp/mapped.log"),
                                HeldByAnotherProcess::Hold::MappedThenClosed);
    Frm1& w = world.open();
    click(w.Cmdsc);
    // The three temp files plus the four kQuickFiles make seven rows.
    QCOMPARE(w.junkList().count(), 7);
    // held keeps the three paths in the order the list shows them; the rows left after the clean
    // must keep that order.
    const QStringList held = world.inListingOrder(
        "temp", {"temp/mapped.log", "temp/after-scan.log", "temp/during-run.log"});

    // Opened by other processes once the scan is over: one before the run, one during it.
    HeldByAnotherProcess afterScan(world.tree.path("temp/after-scan.log"),
                                   HeldByAnotherProcess::Hold::Open);
    std::unique_ptr<HeldByAnotherProcess> duringRun;
    // The hook runs on pumps during the clean and opens the third file once the cleaning window
    // exists, so that file is taken only after the clean has begun. QVERIFY(duringRun) checks that
    // the hook fired.
    world.ui.onPump = [&] {
        if (!duringRun && w.cleaningWindow() != nullptr) {
            duringRun = std::make_unique<HeldByAnotherProcess>(
                world.tree.path("temp/during-run.log"), HeldByAnotherProcess::Hold::Open);
        }
    };
    const auto before = test::snapshot(world.tree.root());
    click(w.command8);
    QVERIFY(duringRun);
    std::set<std::string> expected(std::begin(kQuickFiles), std::end(kQuickFiles));
    // Only kQuickFiles go. None of the three held files is removed, whether it was mapped before
    // the scan, opened after it or opened during the clean.
    QCOMPARE(test::removedPaths(before, test::snapshot(world.tree.root())), expected);

    // The three come back unticked, in their rows' order, with the count of files not removed.
    QCOMPARE(world.rows(), held);
    QCOMPARE(rowsLeft(world).size(), 3);
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("未清除文件3个。您可以关闭其他的程序后重试。"));
}

// One row per kind of entry put at the victim's path after the scan; its value selects the branch
// in the test.
void CleaningFaultsTest::entriesReplacedBetweenScanAndClean_data() {
    QTest::addColumn<QString>("replacement");
    QTest::newRow("a folder holding a file") << "folder";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a socket") << "socket";
    QTest::newRow("a device node") << "device";
    QTest::newRow("a link to a file outside") << "link";
    QTest::newRow("an empty file") << "empty";
}

void CleaningFaultsTest::entriesReplacedBetweenScanAndClean() {
    QFETCH(QString, replacement);
    World world;
    TempTree outside;
    outside.file("precious.log", 9);
    const std::string victim = world.tree.file("temp/victim.log", 5);
    Frm1& w = world.open();
    click(w.Cmdsc);
    QCOMPARE(w.junkList().count(), 5);

    // The scanned file is unlinked and something else takes its path, so its row now names an
    // entry the scan never saw.
    QCOMPARE(::unlink(victim.c_str()), 0);
    int sock = -1;
    if (replacement == QStringLiteral("folder")) {
        world.tree.file("temp/victim.log/inner.log", 3);
    } else if (replacement == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(victim.c_str(), 0666), 0);
    } else if (replacement == QStringLiteral("socket")) {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The comparison is strictly less, which leaves the zeroed address's last byte as its
        // terminator.
        QVERIFY(victim.size() < sizeof address.sun_path);
        victim.copy(address.sun_path, victim.size());
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (replacement == QStringLiteral("device")) {
        // Without the privilege to make device nodes this row is skipped; sock is still -1 then,
        // so no descriptor is left open.
        if (::mknod(victim.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("cannot make device nodes here");
        }
    } else if (replacement == QStringLiteral("link")) {
        world.tree.link("temp/victim.log", outside.path("precious.log"));
    } else {
        world.tree.file("temp/victim.log", 0);
    }
    const auto before = test::snapshot(world.tree.root());
    click(w.command8);

    // The others go; what took the file's place stays, and nothing is put back for it.
    std::set<std::string> expected(std::begin(kQuickFiles), std::end(kQuickFiles));
    // Only kQuickFiles are removed. The replacement stays, the outside file a link points to keeps
    // its name, and the list ends empty.
    QCOMPARE(test::removedPaths(before, test::snapshot(world.tree.root())), expected);
    QCOMPARE(outside.nonFolders(), std::set<std::string>{"precious.log"});
    QCOMPARE(w.junkList().count(), 0);
    if (sock >= 0) {
        ::close(sock);
    }
}

void CleaningFaultsTest::fileDeeperThanPathMaxIsDeleted() {
    World world;
    std::string relative = "temp/";
    // Where PATH_MAX is 4096, "temp/" plus 201 bytes per level needs 21 levels to reach 4196,
    // which gives a 4226-byte relative path.
    while (relative.size() < PATH_MAX + 100) {
        relative += std::string(200, 'd') + "/";
    }
    // Made one level at a time: no call takes the whole path.
    std::string made = world.tree.root();
    int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string_view rest = relative;
    // mkdirat's result is not checked because the first level, temp, already holds temp/a.log;
    // openat opens it either way.
    while (!rest.empty()) {
        const std::string name(rest.substr(0, rest.find('/')));
        rest.remove_prefix(name.size() + 1);
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "deep.log", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(file >= 0);
    QCOMPARE(::write(file, "deep", 4), 4);
    ::close(file);
    ::close(fd);

    Frm1& w = world.open();
    click(w.Cmdsc);
    // Rows are paths relative to the tree root, so the deep file's row is relative plus deep.log.
    QVERIFY(world.rows().contains(QString::fromStdString(relative + "deep.log")));
    const auto before = test::snapshot(world.tree.root());
    click(w.command8);
    std::set<std::string> expected(std::begin(kQuickFiles), std::end(kQuickFiles));
    expected.insert(relative + "deep.log");
    // The deep file is removed along with kQuickFiles, and no row is left.
    QCOMPARE(test::removedPaths(before, test::snapshot(world.tree.root())), expected);
    QCOMPARE(w.junkList().count(), 0);
}

int main(int argc, char* argv[]) {
    return test::testMain<CleaningFaultsTest>(argc, argv,
                                              [](const QString&, const std::string&) { return 1; });
}

#include "cleaning_faults_test.moc"
