#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "platform/read_ahead.h"
#include "scan/folder_scan.h"

namespace sweepwise {
namespace {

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

bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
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

class ReadAheadTest : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("SWEEPWISE_READ_AHEAD");
        ::unsetenv("SWEEPWISE_READ_AHEAD_WARM");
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
    int baseline = 0;
    ScanState state;
    JunkList junk;
    RecordingView view;
    TestUi ui;
    FolderScan scan{state, junk, view, ui};
};

TEST_F(HelpersTest, NoHelperOutlivesItsScan) {
    int during = -1;
    ui.onPump = [&] {
        if (ui.pumps == 1) {
            during = threadCount();
        }
    };
    scan.StartSearch(tree.root(), "*.*");
    EXPECT_EQ(during, baseline + 3);
    EXPECT_EQ(threadCount(), baseline);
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
    EXPECT_EQ(threadCount(), baseline);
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

}  // namespace
}  // namespace sweepwise
