#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "common/named_case.h"
#include "platform/read_ahead.h"
#include "scan/exclusions.h"
#include "scan/folder_scan.h"

namespace sweepwise {
namespace {

using test::PrintTo;
using test::TempTree;
using test::TestUi;

constexpr auto kPatience = std::chrono::seconds(10);

// The helpers are set per scan through the variable the benchmark uses too. The fixtures are
// cached, which would end the helpers early.
void setHelpers(const char* count) {
    ::setenv("SWEEPWISE_READ_AHEAD", count, 1);
    ::setenv("SWEEPWISE_READ_AHEAD_WARM", "0", 1);
}

int threadCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* entry = ::readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    ::closedir(dir);
    return count;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct RecordingView : ScanView {
    std::vector<std::string> texts;
    void setStatusText(std::string_view text) override { texts.emplace_back(text); }
    void setCountText(std::string_view text) override { texts.emplace_back(text); }
};

// What a scan shows: every row with its size, and every text the labels were given, with the
// fixture's own folder cut off so that two fixtures compare.
struct Seen {
    std::vector<std::string> rows;
    std::vector<std::string> texts;
    int pumps = 0;
    bool operator==(const Seen&) const = default;
};

void cutRoot(std::string& text, const std::string& root) {
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) {
        text.replace(at, root.size(), "ROOT/");
    }
}

Seen seenIn(const JunkList& junk, const RecordingView& view, const TestUi& ui,
            const TempTree& tree) {
    Seen seen;
    seen.pumps = ui.pumps;
    for (int i = 1; i <= junk.count(); ++i) {
        std::string row(junk.path(i));
        row += " " + std::to_string(junk.size(i));
        cutRoot(row, tree.root());
        seen.rows.push_back(row);
    }
    for (std::string text : view.texts) {
        cutRoot(text, tree.root());
        seen.texts.push_back(text);
    }
    return seen;
}

// 3 levels of folders, files of every kind the modes tell apart in each.
void makeTree(const TempTree& tree) {
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 5; ++b) {
            const std::string folder = "d" + std::to_string(a) + "/e" + std::to_string(b) + "/";
            for (int f = 0; f < 6; ++f) {
                const std::string n = std::to_string(f);
                tree.file(folder + "junk" + n + ".tmp", f + 1);
                tree.file(folder + "keep" + n + ".txt", f + 2);
            }
            tree.file(folder + "index.dat", 3);
            tree.file(folder + "empty.bak", 0);
            tree.file(folder + ".hidden/inside.tmp", 4);
        }
        tree.file("d" + std::to_string(a) + "/top.bak", 5);
    }
}

// Changes everywhere in the tree: behind the walk, in the folder it is in and ahead of it. A
// second round finds some of the first round's targets gone, which changes nothing either.
void changeTree(const TempTree& tree, int round) {
    const auto path = [&](const std::string& relative) { return tree.path(relative); };
    const std::string r = std::to_string(round);
    std::error_code ignored;
    for (int a = 0; a < 4; ++a) {
        const std::string d = "d" + std::to_string(a) + "/";
        ::rename(path(d + "e1/junk0.tmp").c_str(), path(d + "e1/renamed" + r + ".txt").c_str());
        ::rename(path(d + "e2/keep1.txt").c_str(), path(d + "e2/renamed" + r + ".tmp").c_str());
        std::filesystem::remove(path(d + "e3/junk" + r + ".tmp"), ignored);
        tree.file(d + "e3/new" + r + ".tmp", 7);
        tree.file(d + "e0/later" + r + ".bak", 0);
        std::filesystem::resize_file(path(d + "e0/junk" + r + ".tmp"), 0, ignored);
        std::filesystem::resize_file(path(d + "e4/keep4.txt"), 11 + round, ignored);
        // A folder swapped for a dot-folder, a file for a folder, a folder for a file.
        ::rename(path(d + "e4").c_str(), path(d + ".e4-" + r).c_str());
        std::filesystem::remove(path(d + "top.bak"), ignored);
        std::filesystem::create_directory(path(d + "top.bak"), ignored);
        tree.file(d + "fresh" + r + "/a.tmp", 2);
    }
    std::filesystem::remove_all(path("d2/e2"), ignored);
    tree.file("d2/e2", 6);
}

Seen scanChanging(bool driveMode, const char* helpers) {
    setHelpers(helpers);
    TempTree tree;
    makeTree(tree);
    ScanState state;
    state.DriveScanMode = driveMode;
    JunkList junk;
    RecordingView view;
    TestUi ui;
    FolderScan scan{state, junk, view, ui};
    const auto listedBefore = platform::ReadAhead::foldersListed();
    bool readAhead = false;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            // Once the helpers have read the whole tree, before the walk has opened the root.
            if (std::string(helpers) != "0") {
                readAhead = waitUntil([&] {
                    return platform::ReadAhead::foldersListed() - listedBefore == 1 + 4 + 4 * 5;
                });
            }
            changeTree(tree, 1);
        } else if (ui.pumps == 150) {
            changeTree(tree, 2);
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_EQ(readAhead, std::string(helpers) != "0");
    EXPECT_EQ(platform::ReadAhead::foldersListed() - listedBefore, readAhead ? 25 : 0);
    return seenIn(junk, view, ui, tree);
}

class ReadAheadTest : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("SWEEPWISE_READ_AHEAD");
        ::unsetenv("SWEEPWISE_READ_AHEAD_WARM");
        ::unsetenv("SWEEPWISE_READ_AHEAD_DELAY");
    }
};

class ChangingTreeTest : public ReadAheadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangingTreeTest, ATreeChangedAfterItsReadAheadGivesWhatTheWalkAloneGives) {
    const Seen alone = scanChanging(GetParam(), "0");
    const Seen warmed = scanChanging(GetParam(), "4");
    ASSERT_GT(alone.rows.size(), 40u);
    EXPECT_EQ(warmed.rows, alone.rows);
    EXPECT_EQ(warmed.texts, alone.texts);
    EXPECT_EQ(warmed.pumps, alone.pumps);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChangingTreeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "drive" : "folder"; });

// More folders than the helpers may run ahead, so that they are still there when the walk
// pumps for the first time.
class HelpersTest : public ReadAheadTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 2200; ++i) {
            tree.folder("f" + std::to_string(i));
        }
        tree.file("f7/a.tmp");
        baseline = threadCount();
        ASSERT_GT(baseline, 0);
        setHelpers("3");
    }

    TempTree tree;
    // A joined thread leaves the kernel's list a moment after the join returns: the kernel wakes
    // the joiner before it has finished taking the thread down.
    bool onlyTheBaselineLeft() {
        return waitUntil([&] { return threadCount() == baseline; }, std::chrono::milliseconds(200));
    }

    int baseline = 0;
    ScanState state;
    JunkList junk;
    RecordingView view;
    TestUi ui;
    FolderScan scan{state, junk, view, ui};
};

TEST_F(HelpersTest, NoHelperOutlivesItsScan) {
    // Helpers that the scan left to end by themselves would still be waiting on this "disk".
    ::setenv("SWEEPWISE_READ_AHEAD_DELAY", "1000", 1);
    int during = -1;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            during = threadCount();
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_EQ(during, baseline + 3);
    EXPECT_TRUE(onlyTheBaselineLeft());
    EXPECT_EQ(junk.count(), 1);
}

TEST_F(HelpersTest, StopEndsTheHelpersAtOnce) {
    bool ended = false;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            state.StopRequested = true;
        } else if (ui.pumps == 2) {
            ended = waitUntil([&] { return threadCount() == baseline; });
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_TRUE(ended);
    EXPECT_EQ(junk.count(), 0);
}

TEST_F(HelpersTest, ANestedSearchEndsTheHelpersOfTheOneItInterrupts) {
    TempTree other;
    other.file("b.tmp");
    bool ended = false;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            scan.StartSearch(other.root(), "*.*");  // only ends the walk
            ended = waitUntil([&] { return threadCount() == baseline; });
            scan.StartSearch(other.root(), "*.*");
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_TRUE(ended);
    ASSERT_EQ(junk.count(), 1);
    EXPECT_EQ(junk.path(1), other.path("b.tmp"));
    EXPECT_TRUE(onlyTheBaselineLeft());
}

TEST_F(HelpersTest, OnACachedTreeTheHelpersGiveUpEarly) {
    ::unsetenv("SWEEPWISE_READ_AHEAD_WARM");
    const auto listedBefore = platform::ReadAhead::foldersListed();
    bool ended = false;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            ended = waitUntil([&] { return threadCount() == baseline; });
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_TRUE(ended);
    EXPECT_LT(platform::ReadAhead::foldersListed() - listedBefore, 400u);
    EXPECT_EQ(junk.count(), 1);
}

TEST_F(HelpersTest, TheProgramEndsAtOnceInTheMiddleOfAScan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ui.endCode = 7;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            if (threadCount() != baseline + 3) {
                ::_exit(1);
            }
            ui.endProgram();
        }
    };
    EXPECT_EXIT(scan.StartSearch(tree.root(), "*.*"), ::testing::ExitedWithCode(7), "");
}

// Waits as the window does, but without events: the pump once, as every fake does, then on until
// the walk waits no more. Each wait is recorded with what the helpers had listed by its end.
class WaitingUi : public TestUi {
public:
    struct Wait {
        int stillWaiting = 0;  // calls of the walk's wait that came back still waiting
        bool ended = false;    // the walk waited no more before the patience ran out
        std::uint64_t listed = 0;
        std::chrono::steady_clock::duration took{};
    };
    std::vector<Wait> waits;
    std::uint64_t listedBefore = platform::ReadAhead::foldersListed();

    void pumpWhile(const std::function<bool(std::chrono::milliseconds)>& waiting,
                   std::chrono::milliseconds most, const std::function<void()>& show) override {
        TestUi::pumpWhile(waiting, most, show);
        Wait wait;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + kPatience;
        bool still = true;
        while ((still = waiting(std::chrono::milliseconds(5))) &&
               std::chrono::steady_clock::now() < deadline) {
            ++wait.stillWaiting;
        }
        wait.ended = !still;
        wait.listed = platform::ReadAhead::foldersListed() - listedBefore;
        wait.took = std::chrono::steady_clock::now() - start;
        waits.push_back(wait);
    }
};

// One helper, slow as a disk that takes that long for each listing and again for the look-ups of
// the folder's files: the walk catches up with it at every folder.
void setSlowHelper(const char* milliseconds) {
    setHelpers("1");
    ::setenv("SWEEPWISE_READ_AHEAD_DELAY", milliseconds, 1);
}

// Five folders the walk lists (the root, a, a/x, b, c) and one it does not (.hidden).
void makeFiveFolders(const TempTree& tree) {
    for (const char* path : {"r.tmp", "r.txt", "a/a.tmp", "a/x/x.bak", "a/x/x.txt", "b/b.txt",
                             "c/c.tmp", "c/index.dat", ".hidden/h.tmp"}) {
        tree.file(path, 3);
    }
}

// A scan with a command run at the first pump: the root's visit, while the helpers list the root.
using Command = std::function<void(ScanState&, FolderScan&)>;
Seen scanWith(const TempTree& tree, bool driveMode, TestUi& ui, const Command& command = {}) {
    ScanState state;
    state.DriveScanMode = driveMode;
    JunkList junk;
    RecordingView view;
    FolderScan scan{state, junk, view, ui};
    ui.onPump = [&] {
        if (ui.pumps == 1 && command) {
            command(state, scan);
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    return seenIn(junk, view, ui, tree);
}

class SlowReadAheadTest : public ReadAheadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowReadAheadTest, TheWalkWaitsAtEachFolderUntilTheHelperHasListedIt) {
    TempTree tree;
    makeFiveFolders(tree);
    setHelpers("0");
    TestUi plain;
    const Seen alone = scanWith(tree, GetParam(), plain);
    setSlowHelper("60");
    WaitingUi ui;
    const Seen waited = scanWith(tree, GetParam(), ui);

    EXPECT_EQ(waited, alone);
    ASSERT_EQ(alone.rows.size(), GetParam() ? 4u : 7u);
    // The helper lists in the walk's order, so by the end of the walk's wait at its n-th folder
    // it has listed exactly n; the wait lasts through the look-ups too.
    ASSERT_EQ(ui.waits.size(), 5u);
    for (std::size_t i = 0; i < ui.waits.size(); ++i) {
        EXPECT_TRUE(ui.waits[i].ended) << i;
        EXPECT_EQ(ui.waits[i].listed, i + 1) << i;
        EXPECT_GE(ui.waits[i].took, std::chrono::milliseconds(90)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SlowReadAheadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "drive" : "folder"; });

// Commands clicked while the walk waits act as on the walk alone, and end the wait at once.
struct CommandCase {
    const char* name;
    std::function<void(ScanState&, FolderScan&, const TempTree& other)> command;
    std::size_t rows;
    std::size_t waits;  // the wait the command ran in is the last one
};

class CommandDuringAWaitTest : public ReadAheadTest,
                               public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandDuringAWaitTest, ActsAsOnTheWalkAloneAndEndsTheWait) {
    TempTree tree;
    makeFiveFolders(tree);
    TempTree other;
    other.file("o.tmp", 2);
    const Command command = [&](ScanState& state, FolderScan& scan) {
        GetParam().command(state, scan, other);
    };
    setHelpers("0");
    TestUi plain;
    const Seen alone = scanWith(tree, false, plain, command);
    setSlowHelper("60");
    WaitingUi ui;
    const Seen waited = scanWith(tree, false, ui, command);

    EXPECT_EQ(waited, alone);
    EXPECT_EQ(alone.rows.size(), GetParam().rows);
    ASSERT_EQ(ui.waits.size(), GetParam().waits);
    EXPECT_TRUE(ui.waits.back().ended);
    EXPECT_EQ(ui.waits.back().stillWaiting, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandDuringAWaitTest,
    ::testing::Values(
        // The walk goes on through every folder, but the helpers are stopped: no more waits.
        CommandCase{
            "stop",
            [](ScanState& state, FolderScan&, const TempTree&) { state.StopRequested = true; }, 0,
            1},
        // The nested search waits at its own root first.
        CommandCase{"start_nested_in_the_wait",
                    [](ScanState&, FolderScan& scan, const TempTree& other) {
                        scan.StartSearch(other.root(), "*.*");
                        scan.StartSearch(other.root(), "*.*");
                    },
                    1, 2}),
    [](const auto& info) { return info.param.name; });

// Once the helpers' listings have read nothing from the disk 16 times in a row, the tree is
// taken to be cached: the walk's own listings would not wait either, so it waits no more.
TEST_F(ReadAheadTest, OnACachedTreeTheWalkSoonStopsWaitingForTheHelpers) {
    TempTree tree;
    for (int i = 0; i < 40; ++i) {
        tree.file("f" + std::to_string(i) + "/a.tmp");
    }
    setSlowHelper("5");
    ::unsetenv("SWEEPWISE_READ_AHEAD_WARM");
    const auto scanOnce = [&tree](WaitingUi& ui) {
        ScanState state;
        JunkList junk;
        RecordingView view;
        FolderScan scan{state, junk, view, ui};
        scan.StartSearch(tree.root(), "*.*");
        return junk.count();
    };
    // A helper's first calls may fault in library code from the disk, which counts as a read.
    WaitingUi first;
    scanOnce(first);

    // Sixteen waits; a few more only if one of the first listings still read the disk, against
    // 41 if the walk waited at every folder.
    WaitingUi ui;
    EXPECT_EQ(scanOnce(ui), 40);
    ASSERT_GE(ui.waits.size(), 16u);
    ASSERT_LE(ui.waits.size(), 20u);
    for (const WaitingUi::Wait& wait : ui.waits) {
        EXPECT_TRUE(wait.ended);
    }
}

// The helpers leave what the walk has gone past: a folder it leaves out is not read below itself.
TEST_F(ReadAheadTest, TheHelpersDoNotReadBelowAFolderTheWalkLeavesOut) {
    TempTree tree;
    for (int i = 0; i < 20; ++i) {
        tree.folder("p/" + std::to_string(i));
        tree.folder("q/" + std::to_string(i));
    }
    std::vector<std::string> order;
    DIR* dir = ::opendir(tree.root().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            order.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    ASSERT_EQ(order.size(), 2u);
    // The first of the two is kept, so the walk leaves it out; the helper reaches it first.
    TempTree config;
    test::FakeSystem system;
    system.keepList = config.file("keep.txt");
    std::ofstream(*system.keepList) << tree.path(order[0] + "/") << "\n";
    Exclusions exclusions;
    ASSERT_EQ(exclusions.reload(system), "");

    setSlowHelper("20");
    ScanState state;
    JunkList junk;
    RecordingView view;
    WaitingUi ui;
    FolderScan scan{state, junk, view, ui};
    scan.setExclusions(&exclusions);
    scan.StartSearch(tree.root(), "*.*");

    // The root, the other folder and its 20, each once the helper has listed it.
    ASSERT_EQ(ui.waits.size(), 22u);
    for (const WaitingUi::Wait& wait : ui.waits) {
        EXPECT_TRUE(wait.ended);
    }
    // The kept folder itself is listed when the helper takes it before the walk has gone past.
    const auto listed = platform::ReadAhead::foldersListed() - ui.listedBefore;
    EXPECT_TRUE(listed == 22 || listed == 23) << listed;
}

}  // namespace
}  // namespace sweepwise
