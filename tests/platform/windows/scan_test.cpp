/*
 * Builds real folder trees, runs FolderScan over them through the Win32 backend and compares the
 * JunkList rows it fills with what each scan mode should list. The fixture wires one ScanState,
 * JunkList, view and UI into the scan. search sets the mode on the shared state before starting,
 * then reads the rows back as paths relative to the root.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/fixture.h"
#include "common/tree_snapshot.h"
#include "scan/folder_scan.h"

namespace sweepwise {
namespace {

using test::TempTree;

// Keeps every status text the scan shows, in order; count texts are dropped.
struct RecordingView : ScanView {
    std::vector<std::string> statuses;
    void setStatusText(std::string_view text) override { statuses.emplace_back(text); }
    void setCountText(std::string_view) override {}
};

// Answers every prompt with 1 without waiting, and aborts if asked to end the program, so no test
// can carry on past that point.
struct QuietUi : platform::UiServices {
    void pump() override {}
    int messageBox(std::string_view, int, std::string_view) override { return 1; }
    [[noreturn]] void endProgram() override { std::abort(); }
};

// The walk over the Win32 backend, as a scan of a Windows folder or drive takes it.
class ScanTest : public ::testing::Test {
protected:
    std::set<std::string> search(bool driveMode, const std::string& root) {
        state.DriveScanMode = driveMode;
        scan.StartSearch(root, "*.*");
        std::set<std::string> rows;
        for (int i = 1; i <= junk.count(); ++i) {
            const std::string_view path = junk.path(i);
            EXPECT_TRUE(path.starts_with(root)) << path;
            EXPECT_EQ(junk.rootLength(i), root.size());
            rows.emplace(path.substr(root.size()));
        }
        return rows;
    }

    TempTree tree;
    ScanState state;
    JunkList junk;
    RecordingView view;
    QuietUi ui;
    FolderScan scan{state, junk, view, ui};
};

// One file to create: its path below the root, its length in bytes, and whether a drive-mode scan
// and a folder-mode scan should list it.
struct Candidate {
    const char* path;
    std::int64_t length;
    bool driveJunk;
    bool folderJunk;
};

const Candidate kCandidates[] = {
    {"b.tmp", 3, true, true},
    {"Thumbs.db", 2, true, true},
    {"sub\\notes.bak", 5, true, true},
    {"sub\\\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80.dmp", 1, true, true},
    // Not "B.TMP": Windows names ignore case, so that would be b.tmp again.
    {"C.TMP", 1, false, true},
    {"readme.txt", 7, false, true},
    {"index.dat", 1, false, false},
    {"x.tmp", 0, false, false},
    {".cache\\inside.tmp", 1, false, false},
};

class ModeTest : public ScanTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ModeTest, RecordsExactlyTheModesJunkWithSizesAndIdentities) {
    std::set<std::string> expected;
    for (const Candidate& c : kCandidates) {
        tree.file(c.path, c.length);
        // A true parameter means drive mode.
        if (GetParam() ? c.driveJunk : c.folderJunk) {
            expected.insert(c.path);
        }
    }
    EXPECT_EQ(search(GetParam(), tree.root()), expected);
    // The snapshot describes each file by its relative path, and its size field must equal the
    // size the row recorded.
    const auto sizes = test::snapshot(tree.root());
    for (int i = 1; i <= junk.count(); ++i) {
        const std::string relative(junk.path(i).substr(tree.root().size()));
        EXPECT_EQ("file " + std::to_string(junk.size(i)) + " 0", sizes.at(relative));
        EXPECT_TRUE(junk.fileId(i).known());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "drive" : "folder"; });

// Links lead to a folder inside the tree and to one outside it. Only the real file is listed, once
// and under its own path, and nothing from the outside tree shows up.
TEST_F(ScanTest, LinksAreNeitherEnteredNorListed) {
    TempTree outside;
    outside.file("precious.tmp", 4);
    tree.file("real\\c.tmp", 1);
    tree.link("to-real", tree.path("real"));
    tree.link("to-outside", outside.root());
    EXPECT_EQ(search(false, tree.root()), std::set<std::string>{"real\\c.tmp"});
}

}  // namespace
}  // namespace sweepwise
