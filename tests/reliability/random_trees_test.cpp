/*
 * Tests scan, tick and clean on random trees. For each seed, TreeGenerator builds a tree in a
 * TempTree and records a MadeFile for each regular file, and listedIn predicts the rows from those
 * facts alone. runSeed holds a few listed files from another process and starts App on
 * test::FakeSystem with the tree as the temp folder or as the only drive. It then scans, ticks
 * rows by random clicks while a bool vector mirrors the expected ticks, and cleans with command7.
 * It checks the rows and JunkBytes against the prediction, that exactly the ticked files that are
 * neither write-protected nor held are removed and that nothing else in the tree changes. It also
 * checks that the others come back unticked in row order. The first failing seed stops the run
 * with a replay hint.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/tree_snapshot.h"
#include "ui/app_world.h"
#include "ui/main_window.h"

using namespace sweepwise;
using test::click;
using test::clickRowCheckBox;
using test::HeldByAnotherProcess;
using test::TempTree;

namespace {

// What the generator knows of each regular file it made. Whether a file is listed and whether
// it can be deleted follow from these facts alone, never from the product's own code.
struct MadeFile {
    std::string path;  // full path
    std::int64_t length = 0;
    bool outside = false;      // made beside the root, reached from it only through links
    bool inDotFolder = false;  // some folder between the root and the file starts with "."
    // Mode 0444 was set on it; if ticked, it is expected back as a row rather than removed.
    bool writeProtected = false;
    // Opened or mapped by a HeldByAnotherProcess in runSeed; if ticked, it is likewise expected
    // back as a row.
    bool held = false;
    bool hardLink = false;  // another name of a file outside; never held, so as not to hold both
};

// The junk endings, written out afresh here so that a slip in the product shows up.
bool endsInJunkEnding(const std::string& path) {
    // Only the last three bytes are compared, with no dot and with case, so "xbak" and a dotless
    // "tmp" count while ".TMP", ".tmpx" and ".tm" do not. "Thumbs.db" must match exactly, so
    // "thumbs.db" does not.
    static const std::array<std::string, 14> endings{"bak", "chk", "ftg", "fts", "fnd",
                                                     "gid", "prv", "err", "tmp", "dmp",
                                                     "mch", "$$$", "@@@", "---"};
    if (path.size() >= 9 && path.compare(path.size() - 9, 9, "Thumbs.db") == 0) {
        return true;
    }
    return path.size() >= 3 &&
           std::find(endings.begin(), endings.end(), path.substr(path.size() - 3)) != endings.end();
}

bool listedIn(const MadeFile& file, bool driveMode) {
    // The index.dat test is case-sensitive and on the end of the path, so "myindex.dat" and
    // ".index.dat" are never listed while "INDEX.DAT" is listed in folder mode. A file whose own
    // name starts with '.' is still listed; only a dot-folder above it hides it.
    if (file.outside || file.inDotFolder || file.length == 0 || file.path.ends_with("index.dat")) {
        return false;
    }
    // Folder mode lists every remaining file; drive mode also requires a junk ending.
    return !driveMode || endsInJunkEnding(file.path);
}

// A random tree: nested folders and dot-folders, files with junk endings, their case
// variants and index.dat endings, empty files, links to folders and files inside and outside
// the root, hard links to files outside, and names with invalid UTF-8, spaces, newlines,
// backslashes and 255 bytes.
class TreeGenerator {
public:
    TreeGenerator(std::uint64_t seed, const TempTree& tree) : m_rng(seed), m_tree(tree) {}

    // root() ends in '/', and each folder path is kept with its final '/', so names are appended
    // directly.
    std::string root() const { return m_tree.path("root/"); }
    const std::vector<MadeFile>& files() const { return m_files; }

    // Outside files are made first so that m_outside counts them and hard links can pick among the
    // first m_outside entries. Folders exist before files are put in them, and links come after
    // files so they can point at them.
    void generate() {
        m_tree.folder("root");
        m_tree.folder("outside");
        for (int i = 0, n = 2 + below(5); i < n; ++i) {
            makeFile(m_tree.path("outside/"), false);
            m_files.back().outside = true;
            // Outside files are made writable, so a hard link that copies their facts is never
            // write-protected.
            m_files.back().writeProtected = false;
            ::chmod(m_files.back().path.c_str(), 0644);
        }
        m_outside = m_files.size();
        m_folders.push_back({root(), false});
        for (int i = 0, n = 3 + below(8); i < n; ++i) {
            // Copied rather than referenced, because the push_back below can reallocate m_folders.
            // A parent at depth 4 gets no child, so no folder lies more than four levels below the
            // root.
            const auto parent = m_folders[below(int(m_folders.size()))];
            if (depthOf(parent.path) < 4) {
                const bool dot = below(5) == 0;
                const std::string name = uniqueName(parent.path, dot ? "." : "", "");
                m_tree.folder(parent.path.substr(m_tree.root().size()) + name);
                m_folders.push_back({parent.path + name + "/", parent.inDot || dot});
            }
        }
        for (int i = 0, n = 5 + below(30); i < n; ++i) {
            const auto& folder = m_folders[below(int(m_folders.size()))];
            makeFile(folder.path, folder.inDot);
        }
        for (int i = 0, n = below(8); i < n; ++i) {
            makeLink();
        }
        // A second name inside the root for a file outside: deleting it leaves the outside name.
        for (int i = 0, n = below(3); i < n; ++i) {
            // The copy keeps the outside file's length and writable mode; if link() fails, no file
            // is recorded.
            const MadeFile& outside = m_files[below(int(m_outside))];
            const auto& folder = m_folders[below(int(m_folders.size()))];
            MadeFile file = outside;
            file.path = folder.path + uniqueName(folder.path, "", ending());
            file.outside = false;
            file.inDotFolder = folder.inDot;
            file.hardLink = true;
            if (::link(outside.path.c_str(), file.path.c_str()) == 0) {
                m_files.push_back(file);
            }
        }
    }

private:
    struct Folder {
        std::string path;  // full, with its final "/"
        bool inDot;
    };

    // Returns 0 to n - 1, and 0 without drawing from the generator when n is 0 or 1.
    int below(int n) { return n <= 1 ? 0 : int(m_rng() % std::uint64_t(n)); }

    int depthOf(const std::string& path) const {
        // Counts the slashes after the root: root() is depth 0 and root() plus "a/" is depth 1.
        return int(std::count(path.begin() + long(root().size()), path.end(), '/'));
    }

    std::string ending() {
        static const char* const kEndings[] = {
            ".tmp", ".bak", ".chk", ".ftg", ".fts", ".fnd", ".gid", ".prv", ".err", ".dmp", ".mch",
            ".$$$", ".@@@", ".---", "Thumbs.db", "tmp", "xbak",
            // case variants and near misses: never junk on a drive
            ".TMP", ".Tmp", ".BAK", "thumbs.db", "THUMBS.DB", ".tm", ".tmpx", ".db",
            // never junk anywhere
            "index.dat", ".index.dat", "INDEX.DAT", "myindex.dat",
            // plain files
            ".txt", ".log", "", ".c"};
        return kEndings[below(int(std::size(kEndings)))];
    }

    std::string stem() {
        static const char* const kPieces[] = {
            "a",        "file", "name with spaces",         "new\nline", "back\\slash",
            "\xff\xfe", "\xc3", "\xe6\x96\x87\xe4\xbb\xb6", " ",         "x.y",
            "--",       "@"};
        std::string name;
        for (int i = 0, n = 1 + below(3); i < n; ++i) {
            name += kPieces[below(int(std::size(kPieces)))];
        }
        return name;
    }

    // A name not yet used in the folder; now and then exactly 255 bytes long.
    std::string uniqueName(const std::string& folder, const std::string& prefix,
                           const std::string& suffix) {
        // Used names are kept per folder path and shared by the files, folders and links made
        // there, so none collide.
        std::set<std::string>& used = m_used[folder];
        for (;;) {
            std::string name = prefix + stem();
            // One name in eight is cut or padded with 'L' to leave room for the suffix; with
            // ".tmp" it becomes 251 bytes plus 4, exactly 255. Longer names and names already
            // taken draw again.
            if (below(8) == 0) {
                name.resize(255 - suffix.size(), 'L');
            }
            name += suffix;
            if (name.size() <= 255 && name != "." && name != ".." && used.insert(name).second) {
                return name;
            }
        }
    }

    void makeFile(const std::string& folder, bool inDot) {
        MadeFile file;
        // One name in six gets a leading '.'.
        file.path = folder + uniqueName(folder, below(6) == 0 ? "." : "", ending());
        const int kind = below(10);
        // One file in ten is empty, one in ten is 3 << 30 = 3221225472 bytes (beyond the 32-bit
        // range), and the rest are 1 to 5000 bytes.
        file.length = kind == 0 ? 0 : kind == 1 ? (std::int64_t{3} << 30) : 1 + below(5000);
        file.inDotFolder = inDot;
        m_tree.file(file.path.substr(m_tree.root().size()), file.length);
        if (below(8) == 0) {
            ::chmod(file.path.c_str(), 0444);
            file.writeProtected = true;
        }
        m_files.push_back(file);
    }

    // Links are never recorded as MadeFiles, so nothing reached only through one may be listed. A
    // target is a folder of the tree (the root included), the outside folder, any made file, a
    // path that does not exist, or "../outside", which resolves against the link's own folder.
    void makeLink() {
        const auto& folder = m_folders[below(int(m_folders.size()))];
        std::string target;
        switch (below(5)) {
            case 0:
                target = m_folders[below(int(m_folders.size()))].path;
                break;
            case 1:
                target = m_tree.path("outside");
                break;
            case 2:
                target = m_files.empty() ? root() : m_files[below(int(m_files.size()))].path;
                break;
            case 3:
                target = m_tree.path("missing.tmp");
                break;
            default:
                target = "../outside";
                break;
        }
        // Half the links end in .tmp, so drive mode also meets links with a junk ending.
        const std::string name = uniqueName(folder.path, "", below(2) == 0 ? ".tmp" : "");
        m_tree.link(folder.path.substr(m_tree.root().size()) + name, target);
    }

    std::mt19937_64 m_rng;
    const TempTree& m_tree;
    std::vector<Folder> m_folders;
    std::vector<MadeFile> m_files;
    std::size_t m_outside = 0;  // the first files are the ones outside the root
    // Names used so far in each folder, keyed by the folder's full path.
    std::map<std::string, std::set<std::string>> m_used;
};

// Falls back when the variable is unset or is not a whole unsigned number.
std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const std::uint64_t number = value.toULongLong(&ok);
    return ok ? number : fallback;
}

// Percent-encodes every byte except '/', ' ' and unreserved ASCII, so invalid UTF-8, newlines and
// backslashes print as plain ASCII that fromLatin1 takes as it is.
QString shownPath(std::string_view path) {
    return QString::fromLatin1(
        QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/ "));
}

// Sets, lists and maps of paths in a form that a failed comparison can print.
QStringList shown(const std::set<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) {
        list << shownPath(path);
    }
    return list;
}

QStringList shown(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) {
        list << shownPath(path);
    }
    return list;
}

QStringList shown(const std::map<std::string, std::int64_t>& sizes) {
    QStringList list;
    for (const auto& [path, size] : sizes) {
        list << shownPath(path) + ' ' + QString::number(size);
    }
    return list;
}

// What one list has and the other lacks, each way, for a failure message.
QByteArray difference(const QStringList& actual, const QStringList& expected) {
    QStringList lines;
    for (const QString& item : actual) {
        if (!expected.contains(item)) {
            lines << QStringLiteral("unexpected: ") + item;
        }
    }
    for (const QString& item : expected) {
        if (!actual.contains(item)) {
            lines << QStringLiteral("missing: ") + item;
        }
    }
    return lines.join('\n').toUtf8();
}

// Both sides are compared in printable form, and a failure message names each differing path. For
// vectors the order must match too.
#define COMPARE_PATHS(actual, expected)        \
    QVERIFY2(shown(actual) == shown(expected), \
             difference(shown(actual), shown(expected)).constData())

}  // namespace

class RandomTreesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanTickAndCleanDeleteExactlyTheTickedDeletableFiles();

private:
    void runSeed(std::uint64_t seed, bool driveMode);

    // Totals over every seed and mode, printed at the end.
    std::uint64_t m_listed = 0, m_ticked = 0, m_deleted = 0, m_putBack = 0;
};

void RandomTreesTest::scanTickAndCleanDeleteExactlyTheTickedDeletableFiles() {
    // SWEEPWISE_SEEDS seeds from SWEEPWISE_FIRST_SEED on; a failing seed replays alone.
    const std::uint64_t first = fromEnvironment("SWEEPWISE_FIRST_SEED", 1);
    const std::uint64_t seeds = fromEnvironment("SWEEPWISE_SEEDS", 200);
    // Each seed runs in folder mode and then drive mode; the first failure returns at once so its
    // seed and mode are the ones reported.
    for (std::uint64_t seed = first; seed < first + seeds; ++seed) {
        for (const bool driveMode : {false, true}) {
            runSeed(seed, driveMode);
            if (QTest::currentTestFailed()) {
                qWarning(
                    "seed %llu failed in %s mode; replay it with: make random-trees "
                    "SEEDS=1 FIRST_SEED=%llu",
                    static_cast<unsigned long long>(seed), driveMode ? "drive" : "folder",
                    static_cast<unsigned long long>(seed));
                return;
            }
        }
    }
    qInfo(
        "%llu seeds run in both modes: %llu rows listed, %llu ticked, %llu files deleted, %llu "
        "put back, none deleted outside the ticked set",
        static_cast<unsigned long long>(seeds), static_cast<unsigned long long>(m_listed),
        static_cast<unsigned long long>(m_ticked), static_cast<unsigned long long>(m_deleted),
        static_cast<unsigned long long>(m_putBack));
}

void RandomTreesTest::runSeed(std::uint64_t seed, bool driveMode) {
    TempTree tree(TempTree::Backing::MemoryWherePossible);
    TreeGenerator generator(seed, tree);
    generator.generate();
    // A stream separate from the generator's and from the other mode's: seed 3 gives 6 in folder
    // mode and 7 in drive mode.
    std::mt19937_64 rng(seed * 2 + driveMode);

    // Some files that will be listed are held by another process, open or mapped.
    std::vector<std::unique_ptr<HeldByAnotherProcess>> holders;
    std::vector<MadeFile> files = generator.files();
    for (MadeFile& file : files) {
        // Only files that will be listed are held, never hard links, and at most two per run. The
        // draw is skipped when an earlier condition fails, so the sequence depends on the listing.
        if (listedIn(file, driveMode) && !file.hardLink && rng() % 10 == 0 && holders.size() < 2) {
            holders.push_back(std::make_unique<HeldByAnotherProcess>(
                file.path, rng() % 2 ? HeldByAnotherProcess::Hold::Open
                                     : HeldByAnotherProcess::Hold::MappedThenClosed));
            file.held = true;
        }
    }

    test::FakeSystem system;
    test::TestUi ui;
    // The tree is the only drive in drive mode and the temp folder in folder mode.
    if (driveMode) {
        system.drives = {generator.root()};
    } else {
        system.temp = generator.root();
    }
    App app(system, ui);
    Frm1& w = app.window();
    w.show();
    if (driveMode) {
        click(w.Op2);
        for (QAbstractButton* box : {w.Ch1, w.Ch2, w.Ch3}) {
            click(box);
        }
    }
    click(w.Cmdsc);
    w.publish();

    std::map<std::string, std::int64_t> expected;
    for (const MadeFile& file : files) {
        if (listedIn(file, driveMode)) {
            expected.emplace(file.path, file.length);
        }
    }
    JunkList& junk = w.junkList();
    std::map<std::string, std::int64_t> listed;
    std::int64_t total = 0;
    // Each path must appear once, and JunkBytes must equal the sum of the listed sizes.
    for (int row = 1; row <= junk.count(); ++row) {
        QVERIFY2(listed.emplace(junk.path(row), junk.size(row)).second,
                 qPrintable(shownPath(junk.path(row))));
        total += junk.size(row);
    }
    COMPARE_PATHS(listed, expected);
    QCOMPARE(w.scanState().JunkBytes, total);

    // Ticks by clicks on the rows' boxes, Select all and Invert, with the ticks they must give.
    std::vector<bool> ticks(std::size_t(junk.count()), false);
    // Zero to six actions, none when there are no rows. Select all sets every tick, Invert flips
    // them all, and a click flips one row. The view counts rows from 0 while JunkList counts from
    // 1, hence ticks[row - 1] below.
    for (int i = 0, n = int(rng() % 7); i < n && !ticks.empty(); ++i) {
        const int action = int(rng() % 4);
        if (action == 0) {
            click(w.command5);
            std::fill(ticks.begin(), ticks.end(), true);
        } else if (action == 1) {
            click(w.command6);
            ticks.flip();
        } else {
            const int row = int(rng() % ticks.size());
            // The row is scrolled into view first so the click reaches its box.
            w.Lm->scrollTo(w.Lm->model()->index(row, 0));
            clickRowCheckBox(w.Lm, row);
            ticks[std::size_t(row)] = !ticks[std::size_t(row)];
        }
    }
    std::set<std::string> deletable;
    std::vector<std::string> putBack;
    for (int row = 1; row <= junk.count(); ++row) {
        QCOMPARE(junk.checked(row), bool(ticks[std::size_t(row - 1)]));
        if (!junk.checked(row)) {
            continue;
        }
        const std::string path(junk.path(row));
        const auto made = std::find_if(files.begin(), files.end(),
                                       [&](const MadeFile& file) { return file.path == path; });
        QVERIFY(made != files.end());
        // Ticked files are sorted by the generator's facts: read-only or held ones must come back
        // and the rest must be removed. deletable holds paths relative to the tree root, the form
        // compared with the removed paths.
        if (made->writeProtected || made->held) {
            putBack.push_back(path);
        } else {
            deletable.insert(path.substr(tree.root().size()));
        }
    }
    // Kept to check that the text is unchanged when every ticked file goes.
    const QString countBefore = w.Lf->text();
    m_listed += std::uint64_t(junk.count());
    m_ticked += deletable.size() + putBack.size();
    m_deleted += deletable.size();
    m_putBack += putBack.size();

    const auto before = test::snapshot(tree.root());
    click(w.command7);
    const auto after = test::snapshot(tree.root());

    std::set<std::string> gone;
    // The removed set must equal the deletable files exactly, and each entry left must match its
    // earlier state, so no other file, link or outside name was touched.
    for (const auto& [path, what] : test::removed(before, after)) {
        gone.insert(path);
    }
    COMPARE_PATHS(gone, deletable);
    for (const auto& [path, what] : after) {
        QVERIFY2(before.contains(path) && before.at(path) == what, qPrintable(shownPath(path)));
    }
    std::vector<std::string> rowsLeft;
    // The rows left must be the put-back files in their original row order, none of them ticked.
    for (int row = 1; row <= junk.count(); ++row) {
        rowsLeft.emplace_back(junk.path(row));
        QVERIFY(!junk.checked(row));
    }
    COMPARE_PATHS(rowsLeft, putBack);
    w.publish();
    // The caption stays unchanged when nothing came back; otherwise it is the message giving the
    // number of files not removed.
    QCOMPARE(w.Lf->text(), putBack.empty()
                               ? countBefore
                               : QString::fromUtf8("未清除文件%1个。您可以关闭其他的程序后重试。")
                                     .arg(putBack.size()));
}

int main(int argc, char* argv[]) {
    return test::testMain<RandomTreesTest>(argc, argv,
                                           [](const QString&, const std::string&) { return 1; });
}

#include "random_trees_test.moc"
