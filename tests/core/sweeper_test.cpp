#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "common/named_case.h"
#include "common/package_fixture.h"
#include "common/tree_snapshot.h"
#include "core/fake_views.h"
#include "core/sweeper.h"
#include "platform/package_files.h"

namespace sweepwise {
namespace {

using test::FakeMainView;
using test::FakeSystem;
using test::PrintTo;
using test::TempTree;
using test::TestUi;
using Strings = std::vector<std::string>;

// Counts how often the list is emptied.
struct ClearCounter : JunkListObserver {
    int clears = 0;
    void junkRowsAppended(int) override {}
    void junkRowChanged(int) override {}
    void junkSelectionChanged(int) override {}
    void junkListCleared() override { ++clears; }
    void junkRowsRemoved() override {}
};

// The core over fixture folders: one junk file in each junk folder, so that their rows come in a
// known order, and a drive with one junk file and one that is not.
struct Core {
    TempTree tree;
    FakeSystem system;
    TestUi ui;
    FakeMainView view;
    Sweeper core{system, ui};
    ClearCounter clears;
    bool acted = false;  // a nested command was given

    Core() {
        system.temp = tree.folder("temp") + "/";
        system.winTemp = tree.folder("wintemp");
        system.netTemp = tree.folder("net");
        system.cookies = tree.folder("cookies");
        system.drives = {tree.folder("c") + "/"};
        tree.file("temp/a.log", 3);
        tree.file("wintemp/w.txt", 6);
        tree.file("net/n/cache.bin", 7);
        tree.file("cookies/user@site.txt", 8);
        tree.file("c/c1.tmp", 9);
        tree.file("c/readme.txt", 10);
        core.setView(view);
        core.load();
        core.junkList().setObserver(&clears);
    }

    // Runs the action once, at the first pump where the list holds that many rows.
    void atRows(int rows, std::function<void()> action) {
        ui.onPump = [this, rows, action = std::move(action), done = false]() mutable {
            if (!done && core.junkList().count() == rows) {
                done = true;
                action();
            }
        };
    }

    Strings rows() const {
        Strings paths;
        JunkList& junk = const_cast<Sweeper&>(core).junkList();
        for (int i = 1; i <= junk.count(); ++i) {
            std::string_view path = junk.path(i);
            paths.emplace_back(path.starts_with(tree.root()) ? path.substr(tree.root().size())
                                                             : path);
        }
        return paths;
    }
};

const Strings kQuick{"temp/a.log", "wintemp/w.txt", "net/n/cache.bin", "cookies/user@site.txt"};
const Strings kRest{"wintemp/w.txt", "net/n/cache.bin", "cookies/user@site.txt"};

Strings operator+(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Buttons {
    bool start, stop, rescan;
    friend bool operator==(const Buttons&, const Buttons&) = default;
};

struct RunCase {
    const char* name;
    std::function<void(Core&)> play;  // sets the options, then gives the commands
    Strings rows;
    Buttons buttons;
    int temporaryFiles;  // files the temporary folder's locator left behind
    int clears;
};

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, CommandsNestedInAWalkFollowTheScanWideState) {
    const RunCase& c = GetParam();
    Core w;
    c.play(w);
    EXPECT_EQ(w.rows(), c.rows);
    EXPECT_EQ((Buttons{w.view.start, w.view.stop, w.view.rescan}), c.buttons);
    EXPECT_EQ(w.view.status, "扫描完成。");
    EXPECT_EQ(w.system.temporaryFileCalls, c.temporaryFiles);
    EXPECT_EQ(w.clears.clears, c.clears);
    EXPECT_FALSE(w.core.scanState().SearchRunning);
    EXPECT_FALSE(w.core.runInProgress());
}

const RunCase kRunCases[] = {
    {"quick_scan_walks_the_four_folders_in_order",
     [](Core& w) { w.core.Start(); },
     kQuick,
     {false, true, true},
     2,
     1},
    {"custom_scan_of_junk_folders_then_ticked_drives",
     [](Core& w) {
         w.view.quick = false;
         w.view.ticked[ScanOption::InternetCache] = false;
         w.view.ticked[ScanOption::Cookies] = false;
         w.core.Start();
     },
     {"temp/a.log", "wintemp/w.txt", "c/c1.tmp"},
     {false, true, true},
     2,
     1},
    {"custom_scan_with_nothing_ticked_covers_nothing",
     [](Core& w) {
         w.view.quick = false;
         w.view.ticked.clear();
         w.core.Start();
     },
     {},
     {false, true, true},
     1,
     1},
    {"stop_during_a_walk_records_nothing_more",
     [](Core& w) {
         w.atRows(1, [&w] { w.core.Stop(); });
         w.core.Start();
     },
     {"temp/a.log"},
     {true, false, true},
     2,
     1},
    // The first search of the nested Start only ends the stopped walk; that root is not
    // searched again, the nested run searches the rest, and the interrupted run then records
    // its own remaining roots once more.
    {"start_after_stop_during_a_walk",
     [](Core& w) {
         int stage = 0;
         w.ui.onPump = [&w, stage]() mutable {
             if (stage == 0 && w.core.junkList().count() == 1) {
                 stage = 1;
                 w.core.Stop();
             } else if (stage == 1) {
                 stage = 2;
                 w.core.Start();
             }
         };
         w.core.Start();
     },
     kRest + kRest,
     {false, true, true},
     3,
     2},
    // Rescan empties the list; its first Start only ends the paused walk and searches the rest,
    // its second runs whole; the interrupted run appends its remaining roots after them.
    {"rescan_during_a_walk",
     [](Core& w) {
         w.atRows(1, [&w] { w.core.Rescan(); });
         w.core.Start();
     },
     kQuick + kRest,
     {false, true, true},
     4,
     4},
    {"rescan_when_idle_empties_the_list_three_times_and_keeps_the_second_run",
     [](Core& w) {
         w.core.Start();
         w.core.junkList().append("/left/over");
         w.core.Rescan();
     },
     kQuick,
     {false, true, true},
     4,
     4},
    {"rescan_twice_in_a_row_gives_the_same_rows",
     [](Core& w) {
         w.core.Rescan();
         w.core.Rescan();
     },
     kQuick,
     {false, true, true},
     5,
     6},
};

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files f1.tmp ... in one folder each, so that the rows keep a known order.
struct CleaningCase {
    const char* name;
    int files;
    std::set<int> writeProtected;                // rows whose file may not be written
    std::function<void(Core&, int row)> during;  // at each pump, with the rows handled so far
    std::set<std::string> deleted;
    Strings rowsAfter;
    std::string countText;
    Strings percents;
    float progress;  // where the progress ends, of a maximum of `files`
};

class CleaningRunTest : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(CleaningRunTest, AccountsForEveryRow) {
    const CleaningCase& c = GetParam();
    Core w;
    w.view.count = "before";
    JunkList& junk = w.core.junkList();
    for (int i = 1; i <= c.files; ++i) {
        const std::string name = "rows/" + std::to_string(i) + "/f" + std::to_string(i) + ".tmp";
        const std::string path = w.tree.file(name, i);
        if (c.writeProtected.contains(i)) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
        }
        junk.setChecked(junk.append(path, w.tree.root().size()), true);
    }
    if (c.during) {
        w.ui.onPump = [&w, &c] {
            if (const CleaningRun* run = w.core.cleaningRun()) {
                c.during(w, int(run->progressValue()));
            }
        };
    }
    const auto before = test::snapshot(w.tree.root());
    w.core.CleanSelected();
    const auto after = test::snapshot(w.tree.root());

    EXPECT_EQ(test::removedPaths(before, after), c.deleted);
    EXPECT_EQ(w.rows(), c.rowsAfter);
    for (int i = 1; i <= junk.count(); ++i) {
        EXPECT_EQ(junk.size(i), JunkList::kNoSize);  // put back with no size and no tick
        EXPECT_FALSE(junk.checked(i));
    }
    EXPECT_EQ(w.view.count, c.countText);
    EXPECT_EQ(w.view.cleaning.percents, c.percents);
    const auto& progress = w.view.cleaning.progress;
    ASSERT_FALSE(progress.empty());
    for (const auto& [value, maximum] : progress) {
        EXPECT_LE(value, maximum);
    }
    EXPECT_EQ(progress.back(), std::make_pair(c.progress, float(c.files)));
    EXPECT_TRUE(w.view.cleaning.unloaded);
    EXPECT_EQ(w.core.cleaningRun(), nullptr);
}

const std::string kOneLeft = "未清除文件1个。您可以关闭其他的程序后重试。";

const CleaningCase kCleaningCases[] = {
    {"every_row_deletable",
     3,
     {},
     {},
     {"rows/1/f1.tmp", "rows/2/f2.tmp", "rows/3/f3.tmp"},
     {},
     "before",
     {"已完成33.33%", "已完成66.66%", "已完成100%"},
     3},
    {"failure_on_the_first_row",
     3,
     {1},
     {},
     {"rows/2/f2.tmp", "rows/3/f3.tmp"},
     {"rows/1/f1.tmp"},
     kOneLeft,
     {"已完成66.66%", "已完成100%"},
     3},
    {"failure_on_the_last_row",
     3,
     {3},
     {},
     {"rows/1/f1.tmp", "rows/2/f2.tmp"},
     {"rows/3/f3.tmp"},
     kOneLeft,
     {"已完成33.33%", "已完成66.66%"},
     3},
    // A scan that covers nothing empties the list after the first row: the second cannot be
    // read, counts as handled with nothing kept for it, and the stretch after it, which ends at
    // the row count it reads, has no row.
    {"rows_gone_during_the_run",
     3,
     {},
     [](Core& w, int handled) {
         if (handled == 1 && !w.acted) {
             w.acted = true;
             w.view.quick = false;
             w.view.ticked.clear();
             w.core.Start();
         }
     },
     {"rows/1/f1.tmp"},
     {},
     "before",
     {"已完成33.33%"},
     2},
    // After the first row a quick scan replaces the three rows with four, all ticked. The second
    // fails; the stretch after it reads the new count and reaches the fourth, whose file goes,
    // but whose progress step would pass the maximum: that is a failure at the maximum, and the
    // run completes.
    {"rows_added_during_the_run_never_take_the_progress_above_its_maximum",
     3,
     {},
     [](Core& w, int handled) {
         if (handled == 1 && !w.acted) {
             w.acted = true;
             std::filesystem::permissions(w.tree.path("wintemp/w.txt"),
                                          std::filesystem::perms::owner_read);
             w.core.Start();
             w.core.SelectAll();
         }
     },
     {"rows/1/f1.tmp", "net/n/cache.bin", "cookies/user@site.txt"},
     {"wintemp/w.txt"},
     kOneLeft,
     {"已完成33.33%", "已完成100%"},
     3},
};

INSTANTIATE_TEST_SUITE_P(Cleaning, CleaningRunTest, ::testing::ValuesIn(kCleaningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A command line reads the package database while it walks, and then gives the rows a window
// would have given: the same, in the same order, without the files of packages.
TEST(CommandLineCore, LeavesOutPackageFilesAfterTheWalkAsAWindowDoesBefore) {
    TempTree tree;
    const std::string drive = tree.folder("drive") + "/";
    for (const char* file : {"a.tmp", "owned.tmp", "sub/b.bak", "sub/owned.bak", "c.chk"}) {
        tree.file(std::string("drive/") + file, 5);
    }
    const auto rowsOf = [&](Sweeper::FrontEnd frontEnd, bool leaveOut) {
        FakeSystem system;
        system.packages = platform::PackageFiles::loadDpkg(test::writeDpkgDatabase(
            tree, {{"pkg", {drive + "owned.tmp", drive + "sub/owned.bak"}}}));
        TestUi ui;
        FakeMainView view;
        view.quick = false;
        view.ticked = {{ScanOption::SelectedDrives, true}};
        view.drives = {drive};
        view.driveTicks = {true};
        Sweeper core(system, ui, frontEnd);
        core.setView(view);
        core.Start();
        if (leaveOut) {
            core.LeaveOutPackageFiles();
        }
        Strings rows;
        for (int i = 1; i <= core.junkList().count(); ++i) {
            rows.emplace_back(core.junkList().path(i).substr(drive.size()));
        }
        return std::make_tuple(rows, core.scanState().JunkBytes, view.count);
    };
    const auto [windowRows, windowBytes, windowCount] = rowsOf(Sweeper::FrontEnd::Windows, false);
    const auto [walked, walkedBytes, walkedCount] = rowsOf(Sweeper::FrontEnd::CommandLine, false);
    const auto [lineRows, lineBytes, lineCount] = rowsOf(Sweeper::FrontEnd::CommandLine, true);
    EXPECT_EQ(windowRows.size(), 3u);
    EXPECT_EQ(walked.size(), 5u);  // nothing was left out during the walk
    EXPECT_EQ(lineRows, windowRows);
    EXPECT_EQ(lineBytes, windowBytes);
    EXPECT_EQ(lineCount, "已发现垃圾文件3 个，总计大小共15Byte");
}

TEST(CleaningRunOutcomes, EachFileNotRemovedSaysWhy) {
    Core w;
    JunkList& junk = w.core.junkList();
    const std::string kept = w.tree.file("kept/k.tmp", 2);
    const std::string readOnly = w.tree.file("ro/r.tmp", 2);
    const std::string swapped = w.tree.file("swap/s.tmp", 2);
    const std::string deleted = w.tree.file("ok/d.tmp", 2);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    w.system.keepList = w.tree.file("keep.txt", 0);
    std::ofstream(*w.system.keepList) << kept << "\n";
    for (const std::string& path : {kept, readOnly, deleted}) {
        junk.setChecked(junk.append(path, w.tree.root().size()), true);
    }
    // Listed as another file than the one that stands under its name now.
    junk.setChecked(junk.append(swapped, w.tree.root().size(), platform::FileId{1, 2}), true);

    w.core.CleanSelected();
    const std::vector<std::pair<std::string, RowOutcome>> expected{
        {kept, RowOutcome::Kept},
        {readOnly, RowOutcome::WriteProtected},
        {deleted, RowOutcome::Deleted},
        {swapped, RowOutcome::Swapped}};
    EXPECT_EQ(w.view.cleaning.handled, expected);
    ASSERT_EQ(w.core.notRemoved().size(), 3u);
    EXPECT_EQ(w.core.notRemoved()[1].why, RowOutcome::WriteProtected);
    EXPECT_EQ(w.rows(), (Strings{"kept/k.tmp", "ro/r.tmp", "swap/s.tmp"}));
}

}  // namespace
}  // namespace sweepwise
