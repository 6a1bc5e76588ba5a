/*
 * Windows tests of deleteFile and FileDeleter, using snapshots of the tree to show that a deletion
 * removes exactly the named file and nothing else. In KeptCase, each case builds what stands at
 * the path, supplies the path and the root length, and names the expected outcome. Both the tree
 * and a second outside tree must then be unchanged. HeldCase covers the ways another process can
 * hold a file, and the same file deletes once it is released. Identity checks compare a listed
 * file id with the file now standing at the name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/fixture.h"
#include "common/tree_snapshot.h"
#include "platform/file_delete.h"
#include "platform/folder.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {
namespace {

using test::HeldByAnotherProcess;
using test::TempTree;

TEST(FileDeleteTest, DeletesExactlyTheFileAtAnyDepth) {
    TempTree tree;
    // Files at three depths, each three bytes long.
    for (const char* relative : {"a.tmp", "sub\\a.tmp", "sub\\deeper\\b.tmp", "sub\\c.tmp"}) {
        tree.file(relative, 3);
    }
    // A name with characters outside ASCII, two folders down.
    const std::string cjk = "sub\\deeper\\\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80.tmp";
    tree.file(cjk, 2);
    // snapshot maps each relative path to a text describing the entry, as the expected values
    // below show for files.
    const auto before = test::snapshot(tree.root());

    EXPECT_EQ(deleteFile(tree.path("sub\\deeper\\b.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Deleted);
    EXPECT_EQ(deleteFile(tree.path(cjk), tree.root().size()).outcome, DeleteOutcome::Deleted);
    // removed lists the entries of the first snapshot that are missing from the second: exactly
    // the two deleted files, with the sizes they had.
    EXPECT_EQ(test::removed(before, test::snapshot(tree.root())),
              (std::map<std::string, std::string>{{"sub\\deeper\\b.tmp", "file 3 0"},
                                                  {cjk, "file 2 0"}}));
    // The count shows nothing else was added or lost.
    EXPECT_EQ(test::snapshot(tree.root()).size(), before.size() - 2);
}

// One deleter keeps the folders of one file open for the next: each file is still looked up
// afresh in them.
TEST(FileDeleteTest, OneDeleterDeletesFileAfterFileThroughTheSameFolders) {
    TempTree tree;
    const std::vector<std::string> files{
        "a.tmp", "b.tmp", "sub\\c.tmp", "sub\\d.tmp", "sub\\deeper\\e.tmp", "f.tmp"};
    for (const std::string& file : files) {
        tree.file(file, 1);
    }
    // A sibling left in sub shows that each name is looked up on its own, not the whole folder
    // cleared.
    tree.file("sub\\kept.tmp", 1);
    FileDeleter deleter;
    for (const std::string& file : files) {
        EXPECT_EQ(deleter.remove(tree.path(file), tree.root().size()).outcome,
                  DeleteOutcome::Deleted)
            << file;
    }
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{"sub\\kept.tmp"});
}

TEST(FileDeleteTest, DeletesTheListedFileWhenItsIdentityMatches) {
    TempTree tree;
    tree.file("a.tmp", 3);
    // The listed id belongs to the file still at the name, so the check passes.
    const auto listed = Folder::openRoot(tree.root())->fileInfo("a.tmp");
    ASSERT_TRUE(listed);
    EXPECT_EQ(deleteFile(tree.path("a.tmp"), tree.root().size(), listed->id).outcome,
              DeleteOutcome::Deleted);
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{});
}

// Each case builds what stands at "f.tmp" below the root (or elsewhere) and gives the path and
// the root length to delete with; nothing anywhere may change.
struct KeptCase {
    const char* name;
    // Creates entries in either tree before the snapshots are taken.
    std::function<void(const TempTree& tree, const TempTree& outside)> build;
    std::function<std::string(const TempTree& tree, const TempTree& outside)> path;
    // Root length passed along with the path; most cases use the whole tree root.
    std::function<std::size_t(const TempTree& tree)> rootLength;
    DeleteOutcome outcome;
};

// The default path: f.tmp directly in the root.
std::string fileInRoot(const TempTree& tree, const TempTree&) {
    return tree.path("f.tmp");
}
std::size_t wholeRoot(const TempTree& tree) {
    return tree.root().size();
}

class KeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptTest, LeavesEverythingAsItWas) {
    TempTree tree;
    TempTree outside;
    // Every case has a four-byte f.tmp outside, which a walk that strayed could reach.
    outside.file("f.tmp", 4);
    GetParam().build(tree, outside);
    const auto before = test::snapshot(tree.root());
    const auto outsideBefore = test::snapshot(outside.root());

    const std::string path = GetParam().path(tree, outside);
    // Only the outcome is checked here; the snapshots below show that nothing moved.
    EXPECT_EQ(deleteFile(path, GetParam().rootLength(tree)).outcome, GetParam().outcome);
    EXPECT_EQ(test::snapshot(tree.root()), before);
    EXPECT_EQ(test::snapshot(outside.root()), outsideBefore);
}

// Besides the link and folder cases, the root length is tried two past the root, which lands
// inside the name sub, then at zero, then one past the whole path. A colon suffix names an
// alternate stream and is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTest,
    ::testing::Values(
        KeptCase{"read_only_file_is_write_protected",
                 [](const TempTree& tree, const TempTree&) {
                     ::SetFileAttributesW(widePath(tree.file("f.tmp", 2))->c_str(),
                                          FILE_ATTRIBUTE_READONLY);
                 },
                 fileInRoot, wholeRoot, DeleteOutcome::WriteProtected},
        KeptCase{"missing_file_is_gone", [](const TempTree&, const TempTree&) {}, fileInRoot,
                 wholeRoot, DeleteOutcome::Gone},
        KeptCase{"folder_is_gone",
                 [](const TempTree& tree, const TempTree&) { tree.file("f.tmp\\inner", 1); },
                 fileInRoot, wholeRoot, DeleteOutcome::Gone},
        KeptCase{"folder_link_in_place_of_the_file_is_gone",
                 [](const TempTree& tree, const TempTree& outside) {
                     // A folder link stands at the file's own name. It is not a regular file, so
                     // the result is Gone and its target is untouched.
                     tree.link("f.tmp", outside.root());
                 },
                 fileInRoot, wholeRoot, DeleteOutcome::Gone},
        KeptCase{
            "folder_link_on_the_way_is_not_followed",
            [](const TempTree& tree, const TempTree& outside) { tree.link("way", outside.root()); },
            [](const TempTree& tree, const TempTree&) { return tree.path("way\\f.tmp"); },
            wholeRoot, DeleteOutcome::Denied},
        KeptCase{"dot_dot_never_leaves_the_root",
                 [](const TempTree& tree, const TempTree&) { tree.folder("sub"); },
                 [](const TempTree& tree, const TempTree& outside) {
                     // From the root up one level and down into the other fixture.
                     const std::string name = outside.root().substr(
                         outside.root().rfind('\\', outside.root().size() - 2) + 1);
                     // For an outside root ending "\x\", the rfind starts before the final
                     // separator and finds the one before x, so name is "x\". The path goes into
                     // sub, back to the root, then to the root's parent, and on into that name.
                     return tree.root() + "sub\\..\\..\\" + name + "f.tmp";
                 },
                 wholeRoot, DeleteOutcome::Denied},
        KeptCase{"root_length_inside_a_name_is_refused",
                 [](const TempTree& tree, const TempTree&) { tree.file("sub\\f.tmp", 1); },
                 [](const TempTree& tree, const TempTree&) { return tree.path("sub\\f.tmp"); },
                 [](const TempTree& tree) { return tree.root().size() + 2; },
                 DeleteOutcome::Denied},
        KeptCase{"root_length_zero_is_refused",
                 [](const TempTree& tree, const TempTree&) { tree.file("f.tmp", 1); }, fileInRoot,
                 [](const TempTree&) { return std::size_t(0); }, DeleteOutcome::Denied},
        KeptCase{"root_length_past_the_path_is_refused",
                 [](const TempTree& tree, const TempTree&) { tree.file("f.tmp", 1); }, fileInRoot,
                 [](const TempTree& tree) { return tree.path("f.tmp").size() + 1; },
                 DeleteOutcome::Denied},
        KeptCase{"stream_name_is_refused",
                 [](const TempTree& tree, const TempTree&) { tree.file("f.tmp", 1); },
                 [](const TempTree& tree, const TempTree&) { return tree.path("f.tmp:stream"); },
                 wholeRoot, DeleteOutcome::Denied}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeldCase {
    const char* name;
    HeldByAnotherProcess::Hold hold;
};

class HeldTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldTest, AFileAnotherProcessHoldsIsInUseAndStays) {
    TempTree tree;
    // Five bytes, so the snapshot shows the content survived the attempt.
    tree.file("held.tmp", 5);
    const auto before = test::snapshot(tree.root());
    {
        // The holder lives only for this scope; leaving the scope releases the file.
        HeldByAnotherProcess holder(tree.path("held.tmp"), GetParam().hold);
        EXPECT_EQ(deleteFile(tree.path("held.tmp"), tree.root().size()).outcome,
                  DeleteOutcome::InUse);
        EXPECT_EQ(test::snapshot(tree.root()), before);
    }
    // Let go, it can be deleted.
    EXPECT_EQ(deleteFile(tree.path("held.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Deleted);
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldTest,
                         ::testing::Values(HeldCase{"open_without_sharing",
                                                    HeldByAnotherProcess::Hold::Open},
                                           // Only an open that itself shares nothing
                                           // sees this one.
                                           HeldCase{"open_sharing_everything",
                                                    HeldByAnotherProcess::Hold::OpenSharingAll},
                                           HeldCase{"mapped_with_its_handles_closed",
                                                    HeldByAnotherProcess::Hold::MappedThenClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileDeleteTest, AFileReplacedUnderTheListedNameIsSwappedAndStays) {
    TempTree tree;
    tree.file("a.tmp", 3);
    const auto listed = Folder::openRoot(tree.root())->fileInfo("a.tmp");
    ASSERT_TRUE(listed);
    // Another file takes the name while the listed one still exists, so that the file system
    // cannot give the newcomer the listed one's number.
    tree.file("new.tmp", 8);
    // Replaces a.tmp with new.tmp in one move.
    ASSERT_TRUE(::MoveFileExW(widePath(tree.path("new.tmp"))->c_str(),
                              widePath(tree.path("a.tmp"))->c_str(), MOVEFILE_REPLACE_EXISTING));
    const auto before = test::snapshot(tree.root());

    // The id differs, so the newcomer stays and Swapped is reported.
    EXPECT_EQ(deleteFile(tree.path("a.tmp"), tree.root().size(), listed->id).outcome,
              DeleteOutcome::Swapped);
    // The snapshot taken after the move equals the one taken after the call.
    EXPECT_EQ(test::snapshot(tree.root()), before);
}

}  // namespace
}  // namespace sweepwise::platform
