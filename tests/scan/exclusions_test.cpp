/*
 * Tests how a scan leaves out what the system or the user keeps. This covers keep-list parsing,
 * files owned in a dpkg database, the folders a drive walk avoids without such a database, kept
 * entries during a scan, and the keep command that appends to the list and drops rows. Scan builds
 * the whole chain in its constructor: it reloads Exclusions from a FakeSystem, attaches them to a
 * FolderScan and walks the root. A test can therefore read the rows and the notice right after
 * constructing it. The last test scans the real root and asks dpkg-query about every row it found.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "common/named_case.h"
#include "common/package_fixture.h"
#include "platform/package_files.h"
#include "scan/exclusions.h"
#include "scan/folder_scan.h"
#include "scan/keep_list.h"

namespace sweepwise {
namespace {

using test::TempTree;

// Events are never due: files that cannot be junk are not examined for the status line.
struct QuietUi : test::TestUi {
    bool eventsDue() const override { return false; }
};

// Records every text the scan sends to the two labels, in order, so tests can compare the last
// count line or the whole sequence.
struct RecordingView : ScanView {
    std::vector<std::string> statuses;
    std::vector<std::string> counts;
    void setStatusText(std::string_view text) override { statuses.emplace_back(text); }
    void setCountText(std::string_view text) override { counts.emplace_back(text); }
};

// One scan of a root through the exclusions that the fake system gives.
struct Scan {
    ScanState state;
    JunkList junk;
    RecordingView view;
    QuietUi ui;
    FolderScan scan{state, junk, view, ui};
    Exclusions exclusions;
    std::string notice;

    // The exclusions are loaded and attached before StartSearch, which runs the whole walk. The
    // reload's notice is kept so tests of unusable keep files can check it.
    Scan(platform::System& system, bool driveMode, const std::string& root) {
        notice = exclusions.reload(system);
        scan.setExclusions(&exclusions);
        state.DriveScanMode = driveMode;
        scan.StartSearch(root, "*.*");
    }
    // Junk rows are numbered from 1. The prefix's length is cut from the front of each path, so a
    // row below disk/ reads as usr/lib/mine.bak.
    std::vector<std::string> rows(const std::string& below) const {
        std::vector<std::string> paths;
        for (int i = 1; i <= junk.count(); ++i) {
            paths.emplace_back(junk.path(i).substr(below.size()));
        }
        return paths;
    }
};

void writeFile(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

using test::PrintTo;

// One keep-list text with the files, folders and notices parseKeepList is expected to give. A line
// ending in a slash lands among the folders.
struct KeepLineCase {
    const char* name;
    std::string text;
    std::vector<std::string> files, folders, problems;
};

class KeepListLines : public ::testing::TestWithParam<KeepLineCase> {};

TEST_P(KeepListLines, AreReadAsTheFileSays) {
    std::vector<std::string> problems;
    const KeepList list = parseKeepList(GetParam().text, "/c/keep.txt", problems);
    EXPECT_EQ(list.files, GetParam().files);
    EXPECT_EQ(list.folders, GetParam().folders);
    EXPECT_EQ(problems, GetParam().problems);
}

// The two notices of the last case show that lines count from 1, including comments and lines
// passed over. They also show that an indented line is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepListLines,
    ::testing::Values(
        KeepLineCase{"files_and_folders", "/a/b.tmp\n/a/c/\n/d", {"/a/b.tmp", "/d"}, {"/a/c/"}, {}},
        KeepLineCase{"comments_and_empty_lines_say_nothing", "# kept\n\n/x\n#/y\n", {"/x"}, {}, {}},
        KeepLineCase{"bytes_that_are_not_utf8_are_kept_as_they_are",
                     "/t/\xff\xfe.tmp\n",
                     {"/t/\xff\xfe.tmp"},
                     {},
                     {}},
        KeepLineCase{"relative_and_indented_lines_are_passed_over_and_named",
                     "/ok\nrelative/x\n  /indented\n",
                     {"/ok"},
                     {},
                     {"保留列表 /c/keep.txt 第 2 行不是绝对路径，已跳过：“relative/x”",
                      "保留列表 /c/keep.txt 第 3 行不是绝对路径，已跳过：“  /indented”"}}),
    [](const auto& info) { return info.param.name; });

// A disk whose own database owns some of its junk-named files, one of them through a folder
// that is a link to another, as /lib is to /usr/lib on a merged /usr.
class PackageFilesScan : public ::testing::TestWithParam<bool> {
protected:
    // The database lists update-utmp.chk under the link disk/lib, so that file counts as owned
    // only through the alias. The diversion makes tool.distrib.tmp owned although no package lists
    // it, while gone.tmp appears in no package of the database.
    PackageFilesScan() {
        tree.file("disk/usr/lib/systemd/update-utmp.chk", 2);  // owned through the alias
        tree.file("disk/usr/lib/own.bak", 3);                  // owned
        tree.file("disk/usr/lib/mine.bak", 4);                 // not owned
        tree.file("disk/usr/bin/gone.tmp", 5);          // owned once; its package is removed since
        tree.file("disk/usr/bin/tool.distrib.tmp", 6);  // diverted by a package
        tree.file("disk/home/u/old.tmp", 7);
        tree.link("disk/lib", "usr/lib");
        system.packages = platform::PackageFiles::loadDpkg(test::writeDpkgDatabase(
            tree,
            {{"init",
              {tree.path("disk/lib"), tree.path("disk/lib/systemd/update-utmp.chk"),
               tree.path("disk/usr/lib/own.bak")}}},
            {{tree.path("disk/usr/bin/tool"), tree.path("disk/usr/bin/tool.distrib.tmp"),
              "init"}}));
    }
    TempTree tree;
    test::FakeSystem system;
};

TEST_P(PackageFilesScan, ListsExactlyTheFilesNoPackageOwns) {
    const bool driveMode = GetParam();
    Scan scan(system, driveMode, tree.path("disk/"));
    const auto rows = scan.rows(tree.path("disk/"));
    const std::set<std::string> found(rows.begin(), rows.end());
    EXPECT_EQ(found,
              (std::set<std::string>{"usr/lib/mine.bak", "usr/bin/gone.tmp", "home/u/old.tmp"}));
    // The three unowned files have sizes 4, 5 and 7, which add up to the 16 bytes in the count
    // line.
    EXPECT_EQ(scan.view.counts.back(), "已发现垃圾文件3 个，总计大小共16Byte");
}

INSTANTIATE_TEST_SUITE_P(BothModes, PackageFilesScan, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "drive" : "folder"; });

// With no database, a drive walk skips /usr/ and /boot/ only as top-level absolute folders, and
// folder mode skips neither. Once a database is loaded, a drive walk enters /usr/ as well.
TEST(ExclusionsTest, WithoutAPackageDatabaseADriveWalkKeepsOutOfTheSystemsOwnFolders) {
    test::FakeSystem system;
    Exclusions exclusions;
    EXPECT_EQ(exclusions.reload(system), "");
    EXPECT_TRUE(exclusions.skipsFolder("/usr/", true));
    EXPECT_TRUE(exclusions.skipsFolder("/boot/", true));
    EXPECT_FALSE(exclusions.skipsFolder("/usr/", false));
    EXPECT_FALSE(exclusions.skipsFolder("/mnt/disk/usr/", true));
    EXPECT_FALSE(exclusions.skipsFolder("/home/", true));

    TempTree tree;
    system.packages =
        platform::PackageFiles::loadDpkg(test::writeDpkgDatabase(tree, {{"a", {tree.path("x")}}}));
    exclusions.reload(system);
    EXPECT_FALSE(exclusions.skipsFolder("/usr/", true));
}

// Kept files are never recorded and kept folders never entered; every other row, and the
// count line, come out exactly as from the same tree without the kept entries.
TEST(KeepListScan, LeavesOutWhatIsKeptAndNothingElse) {
    // Every file has 3 bytes. The list keeps s/keep/ with its two files, kept.tmp named through
    // s/alias, and the file with the 0xff byte. It names s/link without a slash, so that line
    // leaves the folder s/link walked and 4 rows remain.
    for (const bool driveMode : {false, true}) {
        SCOPED_TRACE(driveMode ? "drive mode" : "folder mode");
        TempTree tree;
        for (const char* file : {"s/a.tmp", "s/keep/b.tmp", "s/keep/deep/c.tmp", "s/d/e.tmp",
                                 "s/d/kept.tmp", "s/d/\xff.tmp", "s/f/g.bak", "s/link/h.tmp"}) {
            tree.file(file, 3);
        }
        tree.link("s/alias", "d");
        test::FakeSystem system;
        system.keepList = tree.path("config/keep.txt");
        tree.folder("config");
        // The kept file is named through a link to its folder, as a user may write it.
        writeFile(*system.keepList,
                  "# mine\n" + tree.path("s/keep/") + "\n" + tree.path("s/alias/kept.tmp") + "\n" +
                      tree.path("s/d/\xff.tmp") + "\n" + tree.path("s/link") + "\n");
        const std::string root = tree.path("s/");
        Scan kept(system, driveMode, root);
        EXPECT_EQ(kept.notice, "");

        // The second scan runs on the tree with the kept entries deleted and no keep list. Any
        // other effect of the keep list would therefore show as a difference in rows or count
        // texts.
        std::filesystem::remove_all(tree.path("s/keep"));
        std::filesystem::remove(tree.path("s/d/kept.tmp"));
        std::filesystem::remove(tree.path("s/d/\xff.tmp"));
        std::filesystem::remove(*system.keepList);
        Scan without(system, driveMode, root);
        const auto rows = kept.rows(root);
        EXPECT_EQ(rows, without.rows(root));
        EXPECT_EQ(kept.view.counts, without.view.counts);
        // The line that names a file does not keep a folder of that name.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "link/h.tmp"), 1);
        EXPECT_EQ(rows.size(), 4u);
    }
}

// The root temp/x/ lies inside the kept temp/, so nothing is recorded and no count text is ever
// sent.
TEST(KeepListScan, AKeptFolderAboveTheRootLeavesTheWholeRootOut) {
    TempTree tree;
    tree.file("temp/x/a.log", 2);
    test::FakeSystem system;
    system.keepList = tree.path("keep.txt");
    writeFile(*system.keepList, tree.path("temp/") + "\n");
    Scan scan(system, false, tree.path("temp/x/"));
    EXPECT_EQ(scan.junk.count(), 0);
    EXPECT_EQ(scan.view.counts.size(), 0u);
}

// Each case makes the keep path something other than a small regular file. The scan must still
// find temp/a.log as if there were no list, and its notice must say why the list was unused. Note
// that 3 << 20 bytes is 3 MiB.
TEST(KeepListScan, AnUnusableKeepFileKeepsNothingAndSaysWhy) {
    TempTree tree;
    tree.file("temp/a.log", 2);
    test::FakeSystem system;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string notice;
    };
    const std::string file = tree.path("k/keep.txt");
    const Case cases[] = {
        {"folder", [&](const std::string& p) { tree.folder(p.substr(tree.root().size())); },
         "未使用保留列表 " + file + "：它不是普通文件。"},
        {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "未使用保留列表 " + file + "：它不是普通文件。"},
        {"several megabytes",
         [&](const std::string& p) { tree.file(p.substr(tree.root().size()), 3 << 20); },
         "未使用保留列表 " + file + "：它大于 1 MB。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is cleared each time because the previous case left a folder, a FIFO or a
        // large file at the same path.
        std::filesystem::remove_all(tree.path("k"));
        tree.folder("k");
        c.make(file);
        system.keepList = file;
        Scan scan(system, false, tree.path("temp/"));
        EXPECT_EQ(scan.notice, c.notice);
        EXPECT_EQ(scan.rows(tree.root()), std::vector<std::string>{"temp/a.log"});
    }
}

TEST(KeepRowTest, KeepsTheFileOrItsFolderAndTakesTheirRowsOut) {
    TempTree tree;
    test::FakeSystem system;
    system.keepList = tree.path("config/sweepwise/keep.txt");
    ScanState state;
    JunkList junk;
    const std::string t = tree.root();
    // Sizes are powers of two, so each total tells which rows remain. a/x.tmp appears twice, with
    // sizes 1 and 8.
    for (const auto& [path, size] :
         std::vector<std::pair<std::string, int>>{{t + "a/x.tmp", 1},
                                                  {t + "a/y.tmp", 2},
                                                  {t + "ab/z.tmp", 4},
                                                  {t + "a/x.tmp", 8},
                                                  {t + "a/sub/w.tmp", 16}}) {
        junk.setSize(junk.append(path, t.size()), size);
    }
    junk.append(t + "put-back.tmp", t.size());  // no size, as after a cleaning run
    // Starting from 0 shows that KeepRow sums the remaining rows' sizes rather than subtracting
    // from the old total.
    state.JunkBytes = 0;                        // as after Stop

    // Row 1 is a/x.tmp, so both of its rows go and 2 + 4 + 16 = 22 bytes remain.
    KeepOutcome outcome = KeepRow(junk, state, system, 1, KeepWhat::File);
    EXPECT_TRUE(outcome.kept);
    EXPECT_EQ(junk.count(), 4);  // both rows of the file went
    EXPECT_EQ(state.JunkBytes, 22);

    outcome = KeepRow(junk, state, system, 1, KeepWhat::Folder);  // a/y.tmp: the folder a/
    EXPECT_TRUE(outcome.kept);
    // The folder a/ takes a/y.tmp and a/sub/w.tmp, leaving ab/z.tmp and the sizeless put-back.tmp
    // with 4 bytes.
    ASSERT_EQ(junk.count(), 2);
    EXPECT_EQ(junk.path(1), t + "ab/z.tmp");  // a sibling whose name begins alike stays
    EXPECT_EQ(state.JunkBytes, 4);

    // The keep list, whose folders the test never made, holds one line per kept entry in the order
    // kept, with the folder ending in its slash.
    std::ifstream in(*system.keepList);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, t + "a/x.tmp\n" + t + "a/\n");
}

// A name containing a newline cannot be one line of the list, and a list folder below a plain file
// cannot be created. Neither attempt removes the row or changes JunkBytes.
TEST(KeepRowTest, WhatCannotBeKeptIsSaidAndChangesNothing) {
    TempTree tree;
    test::FakeSystem system;
    ScanState state;
    JunkList junk;
    junk.setSize(junk.append(tree.path("a\nb.tmp"), tree.root().size()), 5);
    state.JunkBytes = 5;

    system.keepList = tree.path("config/keep.txt");
    KeepOutcome outcome = KeepRow(junk, state, system, 1, KeepWhat::File);
    EXPECT_FALSE(outcome.kept);
    EXPECT_EQ(outcome.notice,
              "文件名含有换行符，无法写入保留列表：“" + tree.path("a\nb.tmp") + "”。");

    tree.file("plain");
    system.keepList = tree.path("plain/sweepwise/keep.txt");
    outcome = KeepRow(junk, state, system, 1, KeepWhat::Folder);
    EXPECT_FALSE(outcome.kept);
    EXPECT_EQ(outcome.notice, "无法创建保留列表所在的文件夹，未能保留 “" + tree.root() + "”：" +
                                  *system.keepList + "。");
    EXPECT_EQ(junk.count(), 1);
    EXPECT_EQ(state.JunkBytes, 5);
}

// The machine's own root, scanned only: no row may be a file that dpkg says a package owns,
// under the name the package lists or under its merged-/usr alias.
TEST(RealSystemTest, ADriveScanOfTheRootListsNoFileOfAnInstalledPackage) {
    if (::access("/var/lib/dpkg/info", R_OK) != 0 || ::access("/usr/bin/dpkg-query", X_OK) != 0) {
        GTEST_SKIP() << "no dpkg database here";
    }
    TempTree config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.root().c_str(), 1);  // no keep list of this machine's
    platform::HostSystem system;
    Scan scan(system, true, "/");
    // The variable is put back right after the scan, before any assertion can return early.
    saved != nullptr ? ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1)
                     : ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_NE(system.installedPackageFiles(), nullptr);

    // dpkg-query takes its arguments as patterns: those with pattern characters are left out.
    const std::string names = config.path("names");
    {
        std::ofstream out(names, std::ios::binary);
        for (int i = 1; i <= scan.junk.count(); ++i) {
            const std::string path(scan.junk.path(i));
            if (path.find_first_of("*?[\\") != std::string::npos) {
                continue;
            }
            out << path << '\0';
            // For a row under one of these folders, substr(4) also asks about the name a merged
            // /usr gives it, so /usr/lib/x is asked as /lib/x too.
            for (const char* merged : {"/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib32/",
                                       "/usr/lib64/", "/usr/libx32/"}) {
                if (path.starts_with(merged)) {
                    out << path.substr(4) << '\0';
                }
            }
        }
    }
    // xargs splits the NUL-separated names and runs nothing when the file is empty. dpkg-query
    // prints a line for each owned name, and its errors for unowned names are discarded, so any
    // output at all means a failure.
    std::FILE* out =
        ::popen(("xargs -0 -r dpkg-query -S < '" + names + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string owned;
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        owned.append(line);
    }
    ::pclose(out);
    EXPECT_EQ(owned, "") << "rows that dpkg attributes to a package";
}

}  // namespace
}  // namespace sweepwise
